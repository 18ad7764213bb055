#include "ToolProvisioning.h"

#include <stdexcept>

#include "MissingToolText.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

std::string SystemMessage(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", n);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return FromWide(text);
}

}  // namespace

void ProvisionTool(HMODULE module, const std::string& toolsDirectory, const std::string& fileName,
                   const std::string& resourceName) {
    const std::string path = toolsDirectory + fileName;
    // Windows matches names without regard to letter case, as the packer needs.
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;

    const std::wstring name = ToWide(resourceName);
    HRSRC found = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) throw std::runtime_error(MissingToolText(fileName, toolsDirectory, resourceName));
    const DWORD size = SizeofResource(module, found);

    const auto fail = [&path](DWORD error) {
        throw std::runtime_error("Cannot create file \"" + path + "\". " + SystemMessage(error));
    };
    HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail(GetLastError());
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, bytes, size, &written, nullptr);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!wrote || written != size) {
        DeleteFileW(WidePath(path).c_str());
        fail(wrote ? ERROR_DISK_FULL : error);
    }
}

}  // namespace qolt
