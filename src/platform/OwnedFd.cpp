#include "OwnedFd.h"

#include <unistd.h>

#include <cerrno>

namespace qolt {

OwnedFd::~OwnedFd() {
    Close();
}

OwnedFd::OwnedFd(OwnedFd&& other) noexcept : Fd(other.Release()) {}

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
        Close();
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
