// ReadPassword for Windows: a console is asked with echo off and read as
// UTF-16, anything else (the packer's pipe) gives one line of UTF-8 bytes.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "PasswordInput.h"

namespace qolt {
namespace {

constexpr DWORD kMaxUnits = 4096;

void Prompt(const wchar_t* text) {
    DWORD written = 0;
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (!WriteConsoleW(err, text, static_cast<DWORD>(wcslen(text)), &written, nullptr)) {
        // Not a console: the prompt is plain ASCII either way.
        char narrow[64];
        int n = 0;
        for (const wchar_t* p = text; *p && n < 63; ++p) narrow[n++] = static_cast<char>(*p);
        WriteFile(err, narrow, static_cast<DWORD>(n), &written, nullptr);
    }
}

bool PromptOnConsole(HANDLE input, DWORD savedMode, SecretText& password, std::string& error) {
    if (!SetConsoleMode(input, (savedMode | ENABLE_LINE_INPUT) & ~DWORD{ENABLE_ECHO_INPUT})) {
        error = "Cannot turn off the console echo";
        return false;
    }
    Prompt(L"Enter password: ");
    wchar_t units[kMaxUnits];
    DWORD got = 0;
    const bool read = ReadConsoleW(input, units, kMaxUnits, &got, nullptr) != 0;
    SetConsoleMode(input, savedMode);
    Prompt(L"\n");
    password.Clear();
    if (read) {
        while (got > 0 && (units[got - 1] == L'\n' || units[got - 1] == L'\r')) --got;
        char bytes[kMaxUnits * 3];
        const int n = got == 0 ? 0
                               : WideCharToMultiByte(CP_UTF8, 0, units, static_cast<int>(got),
                                                     bytes, sizeof bytes, nullptr, nullptr);
        if (n > 0) password.Assign(bytes, static_cast<size_t>(n));
        SecureZeroMemory(bytes, sizeof bytes);
    }
    SecureZeroMemory(units, sizeof units);
    if (!read) {
        error = "Cannot read the password";
        return false;
    }
    if (password.Empty()) {
        error = "No password given";
        return false;
    }
    return true;
}

}  // namespace

bool ReadPassword(SecretText& password, std::string& error) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode))
        return PromptOnConsole(input, mode, password, error);
    // Bytes as they come: no CR LF translation, no end at Ctrl+Z.
    _setmode(0, _O_BINARY);
    return ReadPasswordLine(0, password, error);
}

}  // namespace qolt
