#pragma once

#include <string>

#include "run-model/MemoryReportView.h"

namespace qolt {

// The view's text for a terminal or a file: each CR LF becomes LF, names are made
// terminal-safe (see TerminalSafe) and, when colour is asked for, coloured bytes
// are wrapped in ANSI colour sequences that never span a line break.
std::string ConsoleReport(const MemoryReportView& view, bool colour);

}  // namespace qolt
