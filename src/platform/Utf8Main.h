#pragma once

namespace qolt {

// Each program's body, defined by the program in place of main: its arguments
// arrive in UTF-8 on every system. The entry point that calls it comes from the
// qolt_utf8_main library: main, or wmain on Windows, whose command line is UTF-16.
int Utf8Main(int argc, char** argv);

}  // namespace qolt
