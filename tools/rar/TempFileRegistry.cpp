/*
 * Keeps one path in static storage behind an atomic flag, so that a signal handler can unlink the
 * file before it ends the process with code 255.
 */
#include "TempFileRegistry.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace qolt {
namespace {

// A fixed buffer: the handler may only touch async-signal-safe state.
char PathBuffer[4096];
std::atomic<bool> HavePath{false};

void OnSignal(int) {
    if (HavePath.load()) unlink(PathBuffer);
    _exit(255);
}

}  // namespace

void TempFileRegistry::Set(const std::string& path) {
    // The flag is down while the buffer changes, so a signal that lands during the copy skips the
    // unlink instead of using a half-written path.
    HavePath.store(false);
    if (path.size() >= sizeof PathBuffer) return;
    std::memcpy(PathBuffer, path.c_str(), path.size() + 1);
    HavePath.store(true);
}

void TempFileRegistry::Clear() {
    HavePath.store(false);
}

void TempFileRegistry::RemoveNow() {
    if (HavePath.exchange(false)) unlink(PathBuffer);
}

void TempFileRegistry::InstallSignalHandlers() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

}  // namespace qolt
