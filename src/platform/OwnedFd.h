#pragma once

namespace qolt {

// Owns one file descriptor and closes it exactly once. Movable, not copyable.
class OwnedFd {
  public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : Fd(fd) {}
    ~OwnedFd();
    OwnedFd(OwnedFd&& other) noexcept;
    OwnedFd& operator=(OwnedFd&& other) noexcept;
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;

    int Get() const { return Fd; }
    bool IsOpen() const { return Fd >= 0; }

    // Hands the descriptor to the caller, who then closes it.
    [[nodiscard]] int Release();

    // Closes now. False when close reported an error other than EINTR; the
    // descriptor is released either way (Linux frees it even on EINTR).
    [[nodiscard]] bool Close();

  private:
    int Fd = -1;
};

}  // namespace qolt
