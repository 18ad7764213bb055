// ScopedEnv for the Windows build: the process's own (wide) environment, so that
// a UTF-8 value such as a Chinese password arrives as the program reads it.
#include <windows.h>

#include "ScopedEnv.h"
#include "platform/Environment.h"
#include "platform/WidePath_win.h"

namespace qolt::test {

namespace {

void Set(const std::string& name, const std::optional<std::string>& value) {
    SetEnvironmentVariableW(ToWide(name).c_str(), value ? ToWide(*value).c_str() : nullptr);
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : Name(name) {
    Saved = EnvironmentVariable(name);
    Set(Name, value);
}

ScopedEnv::~ScopedEnv() {
    Set(Name, Saved);
}

}  // namespace qolt::test
