#include "OwnedFd.h"

#include <unistd.h>

#include <cerrno>

namespace qolt {

// A caller that must know whether written data reached the file calls Close itself.
OwnedFd::~OwnedFd() {
    static_cast<void>(Close());
}

OwnedFd::OwnedFd(OwnedFd&& other) noexcept : Fd(other.Release()) {}

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
        static_cast<void>(Close());
        Fd = other.Release();
    }
    return *this;
}

int OwnedFd::Release() {
    const int fd = Fd;
    Fd = -1;
    return fd;
}

bool OwnedFd::Close() {
    if (Fd < 0) return true;
    const int fd = Release();
    return close(fd) == 0 || errno == EINTR;
}

}  // namespace qolt
