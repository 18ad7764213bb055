#pragma once

namespace qolt {

// What a run on the window's worker does, as its progress counts it.
enum class RunWork { CheckAndPack, Fix };

// What a window's worker does.
enum class WindowJob {
    Check,      // one folder's check-and-pack
    Fix,        // one folder's fix
    Batch,      // every site of a batch, one after the other
    SiteFixes,  // the fixes of several sites, one after the other
    PutInPlace  // the corrected photos put in the original's place
};

}  // namespace qolt
