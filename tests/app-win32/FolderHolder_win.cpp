// Another program that keeps a folder open the way a console cd'd into it or a
// sync client does: reading, sharing reading and writing but not deletion, so
// the folder cannot be renamed while it runs. Signals the named event once the
// folder is open, then waits to be killed.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 64;
    const HANDLE folder = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return 2;
    const HANDLE opened = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (!opened || !SetEvent(opened)) return 3;
    Sleep(INFINITE);
    return 0;
}
