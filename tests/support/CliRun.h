#pragma once

// The one process runner lives in ProcessRun.h; this name stays for the tests
// that still include it.
#include "ProcessRun.h"
