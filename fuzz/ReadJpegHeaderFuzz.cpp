// ReadJpegHeader on arbitrary bytes. The bytes go into a memory file, read
// through its /proc path, so the real open-and-read path is exercised.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "check/ReadJpegHeader.h"

namespace {

int MemoryFile() {
    static const int fd = memfd_create("jpeg", MFD_CLOEXEC);
    if (fd < 0) abort();
    return fd;
}

// The lowest free descriptor: if it moves, a read leaked one.
int LowestFreeFd() {
    const int fd = dup(0);
    close(fd);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = MemoryFile();
    if (ftruncate(fd, 0) != 0) abort();
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) abort();
        done += static_cast<size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    const int freeBefore = LowestFreeFd();
    const auto first = qolt::ReadJpegHeader(path);
    if (LowestFreeFd() != freeBefore) abort();

    if (size == 0 && (!first || first->Width != 0 || first->Height != 0)) abort();
    // libjpeg refuses a frame of zero size, and frame sizes are 16-bit.
    if (size != 0 && first &&
        (first->Width == 0 || first->Height == 0 || first->Width > 65535 || first->Height > 65535))
        abort();
    // The checks read each photo twice and rely on the same answer.
    const auto second = qolt::ReadJpegHeader(path);
    if (first.has_value() != second.has_value()) abort();
    if (first && (first->Width != second->Width || first->Height != second->Height)) abort();
    return 0;
}
