#include "RunningMarker.h"

namespace qolt {

RunningMarker::RunningMarker() {
    Mutex = CreateMutexW(nullptr, FALSE, L"Global\\photopack-running");
    // A session that may not name global objects still tells its own installer.
    if (!Mutex) Mutex = CreateMutexW(nullptr, FALSE, L"Local\\photopack-running");
}

RunningMarker::~RunningMarker() {
    if (Mutex) CloseHandle(Mutex);
}

}  // namespace qolt
