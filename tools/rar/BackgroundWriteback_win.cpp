// Windows has no call that only starts writing a file's bytes to the disk;
// FlushFileBuffers at the commit does all of it, so nothing runs here.
#include "BackgroundWriteback.h"

namespace qolt {

BackgroundWriteback::BackgroundWriteback(int fd) : Fd(fd) {}

BackgroundWriteback::~BackgroundWriteback() = default;

void BackgroundWriteback::WrittenUpTo(uint64_t end) {
    Written = end;
}

void BackgroundWriteback::Run() {}

}  // namespace qolt
