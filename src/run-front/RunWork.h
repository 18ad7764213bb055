#pragma once

namespace qolt {

// What a run on the window's worker does.
enum class RunWork { CheckAndPack, Fix };

}  // namespace qolt
