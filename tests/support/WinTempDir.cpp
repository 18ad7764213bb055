/*
 * Gives the Windows tests a scratch folder and the few file operations they need inside it. Paths
 * travel as UTF-8 strings and become wide only at the system calls. The constructor settles Root
 * once, and the destructor deletes the tree below it. Creating and writing throw on failure,
 * whereas cleanup swallows its error and listing a folder that can't be searched gives an empty
 * result.
 */
#include "WinTempDir.h"

#include <windows.h>

#include <filesystem>
#include <stdexcept>

#include "platform/WidePath_win.h"

namespace qolt::test {

WinTempDir::WinTempDir(const std::string& nameHint) {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetTempPathW failed");
    std::string parent = FromWide(std::wstring_view(base, n));
    if (!parent.empty() && parent.back() == '\\') parent.pop_back();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        // The last part moves on by one with each attempt: a tick remainder of 99999 is followed
        // by 100000, then 100001.
        const std::string candidate = parent + "\\" + nameHint + "-" +
                                      std::to_string(GetCurrentProcessId()) + "-" +
                                      std::to_string(GetTickCount64() % 100000 + attempt);
        if (CreateDirectoryW(ToWide(candidate).c_str(), nullptr)) {
            Root = candidate;
            return;
        }
        // Only a name already taken is worth another attempt; other errors, such as a missing
        // parent, would just repeat.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

WinTempDir::~WinTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(WidePath(Root)), ec);
}

std::string WinTempDir::operator/(const std::string& relative) const {
    return Root + "\\" + relative;
}

void WriteWinFile(const std::string& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        // Chunks of at most 1 MiB fit a DWORD whatever the total size. The loop advances by what
        // was really written, and a write of zero bytes counts as a failure, since it would
        // otherwise spin forever.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            CloseHandle(file);
            throw std::runtime_error("cannot write " + path);
        }
        done += written;
    }
    CloseHandle(file);
}

void MakeWinDirectory(const std::string& path) {
    if (!CreateDirectoryW(WidePath(path).c_str(), nullptr))
        throw std::runtime_error("cannot create folder " + path);
}

std::vector<std::string> WinListedNames(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(WidePath(folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string n = FromWide(data.cFileName);
        if (n != "." && n != "..") names.push_back(n);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

}  // namespace qolt::test
