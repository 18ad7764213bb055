#pragma once

namespace qolt {

// Makes the console show what the program writes: on Windows UTF-8 output and
// virtual-terminal sequences (colours, line clearing) where the console takes
// them; nothing to do on POSIX terminals.
void PrepareConsoleOutput();

// Columns of the terminal behind standard error; 0 when it is none or will not say.
int ErrorConsoleColumns();

}  // namespace qolt
