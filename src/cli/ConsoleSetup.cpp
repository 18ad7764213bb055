/*
 * Asks the terminal driver for standard error's width; POSIX output needs no preparation.
 */
#include "ConsoleSetup.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace qolt {

void PrepareConsoleOutput() {}

int ErrorConsoleColumns() {
    winsize size{};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace qolt
