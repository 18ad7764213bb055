/*
 * Grades a reason with one switch, whose default makes any reason not named in it a failure.
 */
#include "CheckEntry.h"

namespace qolt {

CheckVerdict VerdictOf(CheckReason reason) {
    switch (reason) {
        case CheckReason::None:
            return CheckVerdict::Passed;
        case CheckReason::OffProportion:
            return CheckVerdict::Warned;
        default:
            return CheckVerdict::Failed;
    }
}

}  // namespace qolt
