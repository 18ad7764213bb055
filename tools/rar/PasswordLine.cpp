// The password line from a descriptor, the same on every system; the
// terminal prompt is in PasswordInput.cpp (PasswordInput_win.cpp).
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "PasswordInput.h"

namespace qolt {
namespace {

// Far above any password the tools accept; a longer line is not a password.
constexpr size_t kMaxLine = 4096;

}  // namespace

bool ReadPasswordLine(int inputFd, SecretText& password, std::string& error) {
    password.Clear();
    // One byte at a time: no stdio buffer keeps a copy, and nothing after the line is consumed.
    for (;;) {
        char c = 0;
        const ssize_t n = read(inputFd, &c, 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::string("Cannot read the password: ") + std::strerror(errno);
            password.Clear();
            return false;
        }
        if (n == 0 || c == '\n') break;
        if (password.Size() >= kMaxLine) {
            error = "The password line is too long";
            password.Clear();
            return false;
        }
        password.Append(c);
    }
    if (!password.Empty() && password.View().back() == '\r') password.PopBack();
    if (password.Empty()) {
        error = "No password given";
        return false;
    }
    return true;
}

}  // namespace qolt
