#pragma once

#include <windows.h>

namespace qolt {

// Whether this DACL lets Everyone, Users or Authenticated Users read or write; a null DACL
// (none at all) lets everybody in.
bool DaclOpensToOthers(const ACL* dacl);

}  // namespace qolt
