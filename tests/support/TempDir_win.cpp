// TempDir for the Windows build: GetTempPathW and CreateDirectoryW, paths in
// UTF-16 (std::filesystem would take a narrow path in the ANSI code page).
#include <windows.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "TempDir.h"
#include "platform/WidePath_win.h"

namespace qolt::test {

TempDir::TempDir() {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    // Zero means failure, and a value above MAX_PATH is the size needed when the buffer is too
    // small.
    if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetTempPathW failed");
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        // The base already ends in a backslash. With a tick count of 1234567, attempt 2 gives the
        // last part 34569, so each retry tries a new name.
        const std::wstring candidate = std::wstring(base, n) + L"qolt-test-" +
                                       std::to_wstring(GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(GetTickCount64() % 100000 + attempt);
        // Creating the folder is itself the test that the name is free, so two processes cannot
        // both take it.
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            Root = candidate;
            return;
        }
        // Only a taken name is worth another try; other errors end the search.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code keeps the destructor from throwing when a file is still in use.
    std::filesystem::remove_all(Root, ec);
}

std::string TempDir::Str() const {
    return FromWide(Root.wstring()) + "\\";
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // Binary mode keeps "\n" from being written as "\r\n".
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write a test file");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read a test file");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qolt::test
