#pragma once

#include <windows.h>

#include "Files.h"

namespace qolt {

// What a failed open's GetLastError() means for the operator: another program
// holding the file (a sync client, a virus scanner, an editor), a cloud
// placeholder that cannot be fetched, or neither.
OpenObstacle OpenObstacleOf(DWORD error);

// A cloud placeholder's attributes: its data is fetched on access, not on disk here.
bool IsNotOnThisComputer(DWORD attributes);

}  // namespace qolt
