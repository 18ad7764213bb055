/*
 * Repeats an attempt while it fails with a sharing or lock violation, up to a process-wide budget
 * held in an atomic.
 */
#include "SharingRetry_win.h"

#include <algorithm>
#include <atomic>

namespace qolt {
namespace {

std::atomic<long long> BudgetMs{10000};

bool IsSharingError(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

}  // namespace

std::chrono::milliseconds SharingRetryBudget() {
    return std::chrono::milliseconds(BudgetMs.load());
}

void SetSharingRetryBudget(std::chrono::milliseconds budget) {
    BudgetMs = budget.count();
}

bool RetryWhileShared(const std::function<BOOL()>& attempt,
                      const std::function<bool()>& keepWaiting) {
    // The budget is read once, so a later change does not affect a loop under way; even a budget
    // of 0 allows one attempt.
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(BudgetMs.load());
    DWORD pause = 20;
    for (;;) {
        if (attempt()) return true;
        const DWORD error = GetLastError();
        const ULONGLONG now = GetTickCount64();
        if (!IsSharingError(error) || now >= until || (keepWaiting && !keepWaiting())) {
            // keepWaiting may have changed the last error, so the attempt's own is restored.
            SetLastError(error);
            return false;
        }
        // Pauses run 20, 40, 80, 160, 320, then 500 ms, the last cut to end at the deadline.
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(pause, until - now)));
        pause = std::min<DWORD>(pause * 2, 500);
    }
}

}  // namespace qolt
