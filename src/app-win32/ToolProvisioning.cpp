/*
 * Puts a tool embedded in the program as a resource onto disk, unless a file of that name is
 * already there. ProvisionTool checks for the file, locates the resource bytes, then writes them;
 * ProblemOf sorts a Windows error into a kind of problem for the exception's text. The resource is
 * located before the file is created, so a missing one leaves nothing on disk.
 */
#include "ToolProvisioning.h"

#include <stdexcept>

#include "platform/SystemErrorText_win.h"
#include "platform/WidePath_win.h"
#include "window-text/MissingToolText.h"
#include "window-text/ToolWriteText.h"

namespace qolt {
namespace {

// ERROR_VIRUS_INFECTED and ERROR_VIRUS_DELETED: a scanner refused the file.
constexpr DWORD VirusInfected = 225;
constexpr DWORD VirusDeleted = 226;

ToolWriteProblem ProblemOf(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
            return ToolWriteProblem::Denied;
        case VirusInfected:
        case VirusDeleted:
            return ToolWriteProblem::Quarantined;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return ToolWriteProblem::InUse;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ToolWriteProblem::DiskFull;
        case ERROR_WRITE_PROTECT:
            return ToolWriteProblem::ReadOnlyMedium;
        default:
            return ToolWriteProblem::Other;
    }
}

}  // namespace

void ProvisionTool(HMODULE module, const std::string& toolsDirectory, const std::string& fileName,
                   const std::string& resourceName) {
    const std::string path = toolsDirectory + fileName;
    // Windows matches names without regard to letter case, as the packer needs.
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    // A directory of that name does not count as the tool: the code goes on and CreateFileW
    // reports the failure.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;

    const std::wstring name = ToWide(resourceName);
    HRSRC found = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) throw std::runtime_error(MissingToolText(fileName, toolsDirectory, resourceName));
    const DWORD size = SizeofResource(module, found);

    // Throws on each call, so nothing after a call to it runs.
    const auto fail = [&](DWORD error) {
        throw std::runtime_error(
            ToolWriteText(ProblemOf(error), fileName, path, SystemErrorText(error)));
    };
    HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail(GetLastError());
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, bytes, size, &written, nullptr);
    // Read before CloseHandle, which may replace the thread's last error.
    const DWORD error = GetLastError();
    CloseHandle(file);
    // A successful but short write, say 4096 of 10000 bytes, is reported as a full disk. The
    // partial file is deleted because the next call would take it for the finished tool; it is
    // closed first, as it was opened without sharing.
    if (!wrote || written != size) {
        DeleteFileW(WidePath(path).c_str());
        fail(wrote ? ERROR_DISK_FULL : error);
    }
}

}  // namespace qolt
