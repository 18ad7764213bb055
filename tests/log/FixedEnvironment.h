#pragma once

#include <memory>

#include "log/LogEnvironment.h"

namespace qolt::test {

// An environment whose clock and identifiers the test sets; the clock stands
// still until the test moves it.
struct FixedEnvironment {
    std::shared_ptr<LogTime> Time = std::make_shared<LogTime>(LogTime{2024, 6, 15, 13, 45, 1, 123});
    std::shared_ptr<uint32_t> Pid = std::make_shared<uint32_t>(420);
    std::shared_ptr<uint32_t> Tid = std::make_shared<uint32_t>(300);

    LogEnvironment Get() const;
};

}  // namespace qolt::test
