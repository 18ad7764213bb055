#pragma once

#include <functional>
#include <string>

#include "fix/FixPhotos.h"
#include "fix/FixSummary.h"

namespace qolt {

// What follows a fix's summary, as the operator chose it.
struct AfterFixChoice {
    enum class Step {
        Nothing,         // declined, or nothing was corrected
        PutInPlace,      // the corrected photos take the original's place, then the check
        CheckCorrected,  // the corrected folder is checked as it is
    };
    Step Next = Step::Nothing;
    std::string Folder;     // the original folder, without a final delimiter
    std::string Corrected;  // the corrected one, likewise
};

// The summary of result, every name through showName: told when nothing was
// corrected; otherwise asked with the offer to put the corrected photos in the
// original's place, then, declined, with the offer to check them as they are.
// ask answers true for yes.
[[nodiscard]] AfterFixChoice ChooseAfterFix(const FixResult& result, const ShowName& showName,
                                            const std::function<bool(const std::string&)>& ask,
                                            const std::function<void(const std::string&)>& tell);

}  // namespace qolt
