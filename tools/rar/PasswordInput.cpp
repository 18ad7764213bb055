/*
 * Chooses where the password comes from: a terminal on standard input leads to a prompt with echo
 * off, anything else goes straight to ReadPasswordLine. The prompt saves the terminal settings,
 * takes over the signals that would end the process, and puts both back after the read, whether or
 * not it worked. The handler finds its terminal through QuietFd and SavedTerminal, so only one
 * prompt may run at a time.
 */
#include "PasswordInput.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qolt {
namespace {

// A signal during the prompt must not leave the terminal without echo.
int QuietFd = -1;
struct termios SavedTerminal;
const int kPromptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Puts the echo back, then raises the signal again under its default action, so the process still
// ends by that signal.
void RestoreAndRaise(int sig) {
    if (QuietFd >= 0) tcsetattr(QuietFd, TCSANOW, &SavedTerminal);
    signal(sig, SIG_DFL);
    raise(sig);
}

void WriteText(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(fd, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

bool PromptOnTerminal(SecretText& password, std::string& error) {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    const bool own = fd >= 0;
    if (!own) fd = STDIN_FILENO;
    struct termios quiet;
    if (tcgetattr(fd, &SavedTerminal) != 0) {
        error = std::string("Cannot read the terminal settings: ") + std::strerror(errno);
        if (own) close(fd);
        return false;
    }
    quiet = SavedTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    struct sigaction handler, previous[sizeof kPromptSignals / sizeof kPromptSignals[0]];
    std::memset(&handler, 0, sizeof handler);
    handler.sa_handler = RestoreAndRaise;
    sigemptyset(&handler.sa_mask);
    // Set before the handlers go in, because they restore nothing while it is -1.
    QuietFd = fd;
    for (size_t i = 0; i < sizeof kPromptSignals / sizeof kPromptSignals[0]; ++i)
        sigaction(kPromptSignals[i], &handler, &previous[i]);
    // Echo goes off before the prompt shows, so nothing typed after it is echoed or flushed.
    const bool quietOk = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    // Kept because the calls below may change errno before the message is built.
    const int quietError = errno;
    // Standard input may be open for reading only, so without /dev/tty the prompt goes to standard
    // error.
    const int promptFd = own ? fd : STDERR_FILENO;
    if (quietOk) WriteText(promptFd, "Enter password: ");
    const bool read = quietOk && ReadPasswordLine(fd, password, error);
    tcsetattr(fd, TCSAFLUSH, &SavedTerminal);
    QuietFd = -1;
    for (size_t i = 0; i < sizeof kPromptSignals / sizeof kPromptSignals[0]; ++i)
        sigaction(kPromptSignals[i], &previous[i], nullptr);
    // The user's own Enter was not echoed, so the line is ended here.
    if (quietOk) WriteText(promptFd, "\n");
    if (own) close(fd);
    if (!quietOk)
        error = std::string("Cannot turn off the terminal echo: ") + std::strerror(quietError);
    return read;
}

}  // namespace

bool ReadPassword(SecretText& password, std::string& error) {
    if (isatty(STDIN_FILENO)) return PromptOnTerminal(password, error);
    return ReadPasswordLine(STDIN_FILENO, password, error);
}

}  // namespace qolt
