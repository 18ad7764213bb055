// LogEnvironment::System() on POSIX; the stamps are in LogEnvironment.cpp.
#include <dlfcn.h>
#include <sys/auxv.h>
#include <time.h>
#include <unistd.h>

#include "LogEnvironment.h"
#include "platform/Program.h"

namespace qolt {

namespace {

LogTime SystemNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    LogTime t;
    t.Year = local.tm_year + 1900;
    t.Month = local.tm_mon + 1;
    t.Day = local.tm_mday;
    t.Hour = local.tm_hour;
    t.Minute = local.tm_min;
    t.Second = local.tm_sec;
    t.Millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return t;
}

std::string SystemModulePath(const void* module) {
    if (!module) return ProgramFilePath();
    Dl_info info{};
    if (!dladdr(module, &info) || !info.dli_fname || !*info.dli_fname) return ProgramFilePath();
    // The program itself is reported under the name it was started by, which may
    // be relative; recognise it by its load address and give its full path.
    Dl_info program{};
    const auto programHeaders = reinterpret_cast<const void*>(getauxval(AT_PHDR));
    if (programHeaders && dladdr(programHeaders, &program) && program.dli_fbase == info.dli_fbase)
        return ProgramFilePath();
    return info.dli_fname;
}

}  // namespace

LogEnvironment LogEnvironment::System() {
    LogEnvironment env;
    env.Now = SystemNow;
    env.ProcessId = [] { return static_cast<uint32_t>(getpid()); };
    env.ThreadId = [] { return static_cast<uint32_t>(gettid()); };
    env.TimeSeparator = [] { return ':'; };
    env.ApplicationPath = ProgramFilePath;
    env.ModulePath = SystemModulePath;
    return env;
}

}  // namespace qolt
