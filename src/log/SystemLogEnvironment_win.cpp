// LogEnvironment::System() on Windows; the stamps are in LogEnvironment.cpp.
#include <windows.h>

#include "LogEnvironment.h"
#include "platform/Program.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

LogTime SystemNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    LogTime t;
    t.Year = now.wYear;
    t.Month = now.wMonth;
    t.Day = now.wDay;
    t.Hour = now.wHour;
    t.Minute = now.wMinute;
    t.Second = now.wSecond;
    t.Millisecond = now.wMilliseconds;
    return t;
}

// The user's time separator; one that is not a single ASCII character cannot
// stand in the line's one byte, and ":" takes its place.
char SystemTimeSeparator() {
    wchar_t separator[8] = {};
    const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, separator, 8);
    if (n == 2 && separator[0] > 0x20 && separator[0] < 0x7F)
        return static_cast<char>(separator[0]);
    return ':';
}

std::string SystemModulePath(const void* module) {
    if (!module) return ProgramFilePath();
    HMODULE handle = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCWSTR>(module), &handle))
        return ProgramFilePath();
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(handle, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size()) return ProgramFilePath();
    path.resize(n);
    return FromWide(path);
}

}  // namespace

LogEnvironment LogEnvironment::System() {
    LogEnvironment env;
    env.Now = SystemNow;
    env.ProcessId = [] { return static_cast<uint32_t>(GetCurrentProcessId()); };
    env.ThreadId = [] { return static_cast<uint32_t>(GetCurrentThreadId()); };
    env.TimeSeparator = SystemTimeSeparator;
    env.ApplicationPath = ProgramFilePath;
    env.ModulePath = SystemModulePath;
    return env;
}

}  // namespace qolt
