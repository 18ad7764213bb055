#pragma once

#include <string>

namespace qolt {

// The one temporary archive of this process, so that a signal handler can
// remove it when the user interrupts the run.
class TempFileRegistry {
  public:
    static void Set(const std::string& path);
    static void Clear();
    // Unlinks the registered file now, if there is one (the last resort of main).
    static void RemoveNow();
    // Installs handlers for SIGINT, SIGTERM and SIGHUP that unlink the file and exit 255.
    static void InstallSignalHandlers();
};

}  // namespace qolt
