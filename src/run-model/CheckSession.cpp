/*
 * Keeps a run's counters and its list of entries in step: recording an entry counts its verdict,
 * then hands it on to be listed.
 */
#include "CheckSession.h"

#include <utility>

namespace qolt {

void ResetSession(CheckSession& session) {
    session = CheckSession{};
}

void ListEntry(CheckSession& session, CheckEntry entry) {
    if (entry.Verdict != CheckVerdict::Passed) session.Entries.push_back(std::move(entry));
}

void RecordEntry(CheckSession& session, CheckEntry entry) {
    switch (entry.Verdict) {
        case CheckVerdict::Failed:
            ++session.FailCount;
            break;
        case CheckVerdict::Warned:
            ++session.WarnCount;
            break;
        case CheckVerdict::Passed:
            ++session.PassCount;
            break;
    }
    // Comes after the count, because the entry is moved from here.
    ListEntry(session, std::move(entry));
}

}  // namespace qolt
