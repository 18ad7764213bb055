#include "FileOpenError_win.h"

namespace qolt {
namespace {

// The cloud files API's errors (ERROR_CLOUD_FILE_*), which older mingw
// headers lack: a provider that is not running, offline, or refused the fetch.
constexpr DWORD FirstCloudFileError = 358;
constexpr DWORD LastCloudFileError = 404;
constexpr DWORD CloudFileRequestTimeout = 426;

constexpr DWORD RecallOnOpen = 0x00040000;        // FILE_ATTRIBUTE_RECALL_ON_OPEN
constexpr DWORD RecallOnDataAccess = 0x00400000;  // FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS

}  // namespace

OpenObstacle OpenObstacleOf(DWORD error) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return OpenObstacle::HeldByAnotherProgram;
    if ((error >= FirstCloudFileError && error <= LastCloudFileError) ||
        error == CloudFileRequestTimeout || error == ERROR_FILE_OFFLINE)
        return OpenObstacle::NotOnThisComputer;
    return OpenObstacle::None;
}

bool IsNotOnThisComputer(DWORD attributes) {
    return (attributes & (RecallOnOpen | RecallOnDataAccess | FILE_ATTRIBUTE_OFFLINE)) != 0;
}

}  // namespace qolt
