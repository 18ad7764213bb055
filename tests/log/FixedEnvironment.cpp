/*
 * Builds a LogEnvironment whose lambdas share ownership of the clock and ids, so changing them
 * later also affects an environment already handed out.
 */
#include "FixedEnvironment.h"

namespace qolt::test {

LogEnvironment FixedEnvironment::Get() const {
    LogEnvironment env;
    env.Now = [t = Time] { return *t; };
    env.ProcessId = [p = Pid] { return *p; };
    env.ThreadId = [t = Tid] { return *t; };
    env.TimeSeparator = [] { return ':'; };
    env.ApplicationPath = [] { return std::string("/opt/photopack/photopack"); };
    env.ModulePath = [](const void*) { return std::string("/opt/photopack/libqolt.so"); };
    return env;
}

}  // namespace qolt::test
