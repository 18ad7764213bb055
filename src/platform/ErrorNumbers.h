#pragma once

#include <cerrno>

// Windows' C library has no quota error; SetErrnoFromLastError reports a full
// quota as ENOSPC, so this value, which no call there produces, only keeps
// the shared error tables compiling.
#ifndef EDQUOT
#define EDQUOT (-1)
#endif
