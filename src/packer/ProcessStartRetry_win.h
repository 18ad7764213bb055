#pragma once

#include <functional>
#include <string>

#include "run-model/RunControl.h"

namespace qolt {

// A program written or run a moment ago can be refused for a while: a virus
// scanner holds the fresh .exe, or the system is slow to let it go. Calls start
// until it succeeds, fails in a way that waiting cannot mend (no such file, no
// program image), a cancel is requested, or the platform's sharing retry budget
// is spent, waiting a little longer each time. Every refusal that is tried again
// goes into the run log with the system's reason.
bool StartWithRetries(const std::function<bool()>& start, const std::string& program,
                      const CancelFlag* cancel);

}  // namespace qolt
