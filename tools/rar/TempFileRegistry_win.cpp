#include <windows.h>

#include <atomic>
#include <cstring>

#include "TempFileRegistry.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

// Console events arrive on a thread of their own while the main thread may be
// writing; a fixed buffer and a flag are all the handler touches.
wchar_t PathBuffer[32768];
std::atomic<bool> HavePath{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The file is open with FILE_SHARE_DELETE: it goes when the process does.
            if (HavePath.load()) DeleteFileW(PathBuffer);
            ExitProcess(255);
        default:
            return FALSE;
    }
}

}  // namespace

void TempFileRegistry::Set(const std::string& path) {
    HavePath.store(false);
    const std::wstring wide = WidePath(path);
    if (wide.size() >= sizeof PathBuffer / sizeof PathBuffer[0]) return;
    std::memcpy(PathBuffer, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    HavePath.store(true);
}

void TempFileRegistry::Clear() {
    HavePath.store(false);
}

void TempFileRegistry::RemoveNow() {
    if (HavePath.exchange(false)) DeleteFileW(PathBuffer);
}

// Windows has no SIGINT, SIGTERM or SIGHUP; Ctrl+C, Ctrl+Break and closing
// the console are its counterparts.
void TempFileRegistry::InstallSignalHandlers() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace qolt
