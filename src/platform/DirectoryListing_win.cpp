#include <windows.h>

#include "DirectoryListing.h"
#include "WidePath_win.h"

namespace qolt {
namespace {

// DirectoryListing.h keeps POSIX's DIR* as its handle's type; on Windows the
// pointer carries this state instead and is only ever cast back to it.
struct FindState {
    HANDLE Find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW Data{};
    bool Pending = false;  // Data holds an entry not handed out yet
};
static_assert(alignof(DIR) <= alignof(FindState), "the handle must round-trip through DIR*");

FindState* State(DIR* handle) {
    return reinterpret_cast<FindState*>(handle);
}

}  // namespace

DirectoryListing::DirectoryListing(const std::string& dir) {
    if (dir.empty()) return;
    std::string pattern = dir;
    if (pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
    pattern += '*';
    auto* state = new FindState;
    // Every entry, hidden and system ones included, as the file system orders them.
    state->Find = FindFirstFileW(WidePath(pattern).c_str(), &state->Data);
    if (state->Find == INVALID_HANDLE_VALUE) {
        delete state;
        return;
    }
    state->Pending = true;
    Handle = reinterpret_cast<DIR*>(state);
}

DirectoryListing::~DirectoryListing() {
    if (!Handle) return;
    FindState* state = State(Handle);
    FindClose(state->Find);
    delete state;
}

bool DirectoryListing::Next(DirectoryEntry& entry) {
    if (!Handle) return false;
    FindState* state = State(Handle);
    if (!state->Pending && !FindNextFileW(state->Find, &state->Data)) return false;
    state->Pending = false;
    entry.Name = FromWide(state->Data.cFileName);
    entry.IsDirectory = (state->Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

bool ForEachEntry(int dirFd,
                  const std::function<void(const char* name, FileKind listed)>& onEntry) {
    const std::wstring folder = HandlePath(dirFd);
    if (folder.empty()) return false;
    const std::wstring pattern = folder + (folder.back() == L'\\' ? L"*" : L"\\*");
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
        const DWORD a = data.dwFileAttributes;
        // dwReserved0 holds the reparse tag: only links and junctions lead elsewhere,
        // a cloud placeholder is the file itself.
        const bool link =
            (a & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(data.dwReserved0);
        const FileKind kind = link                             ? FileKind::SymbolicLink
                              : (a & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory
                              : (a & FILE_ATTRIBUTE_DEVICE)    ? FileKind::Other
                                                               : FileKind::Regular;
        onEntry(FromWide(data.cFileName).c_str(), kind);
    } while (FindNextFileW(find, &data));
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    return complete;
}

}  // namespace qolt
