/*
 * Reads one environment variable through the wide API, enlarging the buffer until the value fits.
 */
#include <windows.h>

#include "Environment.h"
#include "WidePath_win.h"

namespace qolt {

std::optional<std::string> EnvironmentVariable(const char* name) {
    const std::wstring wideName = ToWide(name);
    std::wstring value(256, L'\0');
    for (;;) {
        // A result of 0 can mean missing or empty, so a stale error code must not decide which.
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(wideName.c_str(), value.data(),
                                                static_cast<DWORD>(value.size()));
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        // When the value fits, n leaves out the terminating null; otherwise it is the size needed
        // with it, so 300 against 256 goes round again with 300.
        if (n < value.size()) {
            value.resize(n);
            const std::string text = FromWide(value);
            SecureZeroMemory(value.data(), value.size() * sizeof(wchar_t));
            return text;
        }
        value.assign(n, L'\0');
    }
}

}  // namespace qolt
