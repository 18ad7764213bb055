#include <windows.h>

#include <cstdio>

#include "LogFileGuard.h"
#include "LogFileGuard_win.h"
#include "platform/WidePath_win.h"

namespace qolt {

// From the full path, case folded.
std::wstring LogFileMutexName(const std::string& logFileName) {
    std::wstring path = WidePath(logFileName);
    std::wstring full(32768, L'\0');
    const DWORD n =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n > 0 && n < full.size()) path.assign(full.data(), n);
    CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    uint64_t hash = 14695981039346656037ULL;  // FNV-1a over the UTF-16 units
    for (const wchar_t c : path) {
        hash ^= static_cast<uint16_t>(c);
        hash *= 1099511628211ULL;
    }
    wchar_t name[64];
    std::swprintf(name, 64, L"Local\\photopack-log-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

LogFileGuard::~LogFileGuard() {
    if (Kernel) CloseHandle(Kernel);
}

void LogFileGuard::lock() {
    Threads.lock();
    if (Kernel) {
        // An owner that died holding it leaves it abandoned: ours now, go on.
        WaitForSingleObject(Kernel, INFINITE);
        Held = Kernel;
    }
}

void LogFileGuard::unlock() {
    if (Held) ReleaseMutex(Held);
    Held = nullptr;
    Threads.unlock();
}

void LogFileGuard::Share(const std::string& logFileName) {
    const HANDLE next = CreateMutexW(nullptr, FALSE, LogFileMutexName(logFileName).c_str());
    if (!next) return;  // the threads of this process stay serialised
    if (Held) ReleaseMutex(Held);
    if (Kernel) CloseHandle(Kernel);
    Kernel = next;
    WaitForSingleObject(Kernel, INFINITE);
    Held = Kernel;
}

}  // namespace qolt
