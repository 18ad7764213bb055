#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

namespace qolt {

// Virus scanners and sync clients open a fresh file for a moment, and while they
// hold it a rename or move of it fails with a sharing violation. Calls attempt
// until it succeeds, fails for another reason, or the budget is spent, waiting
// a little longer each time; GetLastError() then holds the last attempt's error.
// keepWaiting, when given, is asked before each wait: false ends the tries there.
bool RetryWhileShared(const std::function<BOOL()>& attempt,
                      const std::function<bool()>& keepWaiting = {});

// How long RetryWhileShared keeps trying, for the whole process (tests shorten it).
std::chrono::milliseconds SharingRetryBudget();
void SetSharingRetryBudget(std::chrono::milliseconds budget);

}  // namespace qolt
