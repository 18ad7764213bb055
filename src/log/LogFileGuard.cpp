#include "LogFileGuard.h"

namespace qolt {

// POSIX: the threads of this process only.
LogFileGuard::~LogFileGuard() = default;

void LogFileGuard::lock() {
    Threads.lock();
}

void LogFileGuard::unlock() {
    Threads.unlock();
}

void LogFileGuard::Share(const std::string&) {}

}  // namespace qolt
