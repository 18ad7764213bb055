#include "ProcessStartRetry_win.h"

#include <windows.h>

#include <algorithm>

#include "log/qoltLogger.h"
#include "platform/SharingRetry_win.h"
#include "platform/SystemErrorText_win.h"

namespace qolt {
namespace {

constexpr DWORD ElevationRequired = 740;  // ERROR_ELEVATION_REQUIRED, missing from mingw's headers

// Refusals that say the program cannot start as it is, however long one waits.
bool IsLasting(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BAD_EXE_FORMAT:
        case ERROR_EXE_MACHINE_TYPE_MISMATCH:
        case ERROR_INVALID_PARAMETER:
        case ERROR_DIRECTORY:
        case ElevationRequired:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool StartWithRetries(const std::function<bool()>& start, const std::string& program,
                      const CancelFlag* cancel) {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(SharingRetryBudget().count());
    DWORD pause = 50;
    for (int attempt = 1;; ++attempt) {
        if (start()) return true;
        const DWORD error = GetLastError();
        const ULONGLONG now = GetTickCount64();
        const bool again = !IsLasting(error) && now < until && !(cancel && cancel->IsRequested());
        // A start refused for good at once is the caller's to report, as before.
        if (again || attempt > 1)
            RunLogError("RunCommand Program:[%s], Attempt:[%d], StartError:[%d], Message:[%s]%s",
                        {program, attempt, static_cast<int>(error), SystemErrorText(error),
                         std::string(again ? ", trying again" : "")});
        if (!again) {
            SetLastError(error);
            return false;
        }
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(pause, until - now)));
        pause = std::min<DWORD>(pause * 2, 500);
    }
}

}  // namespace qolt
