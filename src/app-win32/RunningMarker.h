#pragma once

#include <windows.h>

namespace qolt {

// A named mutex held while photopack.exe runs, in every session's view
// ("Global\photopack-running", else the session's own "Local\" one): the
// installer and the uninstaller look for it and refuse to replace or remove a
// program that is running.
class RunningMarker {
  public:
    RunningMarker();
    ~RunningMarker();
    RunningMarker(const RunningMarker&) = delete;
    RunningMarker& operator=(const RunningMarker&) = delete;

  private:
    HANDLE Mutex = nullptr;
};

}  // namespace qolt
