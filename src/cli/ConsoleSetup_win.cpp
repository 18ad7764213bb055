#include <windows.h>

#include <cstdlib>
#include <initializer_list>

#include "ConsoleSetup.h"

namespace qolt {
namespace {

// What the console was before, put back at exit so that the shell that started
// the program keeps its own code page and modes.
UINT EarlierCodePage = 0;
struct EarlierMode {
    HANDLE Handle = nullptr;
    DWORD Mode = 0;
};
EarlierMode EarlierModes[2];

void RestoreConsoleOutput() {
    for (const EarlierMode& earlier : EarlierModes)
        if (earlier.Handle) SetConsoleMode(earlier.Handle, earlier.Mode);
    if (EarlierCodePage != 0) SetConsoleOutputCP(EarlierCodePage);
}

}  // namespace

void PrepareConsoleOutput() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    // 0 when there is no console, which then has nothing to put back.
    EarlierCodePage = GetConsoleOutputCP();
    int i = 0;
    for (const DWORD stream : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(stream);
        DWORD mode = 0;
        // A console too old for the sequences refuses the flag and stays as it was.
        if (GetConsoleMode(handle, &mode) &&
            SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
            EarlierModes[i] = {handle, mode};
        ++i;
    }
    std::atexit(RestoreConsoleOutput);
    if (EarlierCodePage != 0) SetConsoleOutputCP(CP_UTF8);
}

int ErrorConsoleColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace qolt
