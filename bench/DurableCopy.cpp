// bench-durable-copy [--no-sync|--writeback] DIR OUT: the floor of a pack and its
// test. Reads every file directly in DIR once, writes the same bytes to OUT, one
// after another, and fsyncs OUT, as an archive that must survive a power cut
// needs at least. --no-sync leaves the fsync out, to show what of the floor it
// is; --writeback starts the write-back of every 8 MiB written (sync_file_range),
// as the archiver does, so that the closing fsync finds little left.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PageAlignedBuffer.h"

namespace {

bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string option = argc == 4 ? argv[1] : "";
    const bool sync = option != "--no-sync";
    const bool writeback = option == "--writeback";
    if (argc != (option.empty() ? 3 : 4) ||
        (!option.empty() && option != "--no-sync" && option != "--writeback")) {
        std::fprintf(stderr, "usage: bench-durable-copy [--no-sync|--writeback] DIR OUT\n");
        return 2;
    }
    constexpr unsigned long long WritebackStep = 8ull << 20;
    unsigned long long started = 0;
    const std::string dir = argv[argc - 2];
    const int out = open(argv[argc - 1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    DIR* listing = opendir(dir.c_str());
    if (out < 0 || !listing) {
        std::perror("bench-durable-copy");
        return 1;
    }
    constexpr size_t BufferBytes = size_t{1} << 20;
    qolt::bench::PageAlignedBuffer buffer(BufferBytes);
    unsigned long long files = 0, bytes = 0;
    std::string path;
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_type != DT_REG) continue;
        path.assign(dir).append("/").append(entry->d_name);
        const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) continue;
        ++files;
        for (ssize_t n; (n = read(in, buffer.Data(), BufferBytes)) > 0;) {
            if (!WriteAll(out, buffer.Data(), static_cast<size_t>(n))) {
                std::perror("bench-durable-copy: write");
                return 1;
            }
            bytes += static_cast<unsigned long long>(n);
            if (writeback && bytes - started >= WritebackStep) {
                sync_file_range(out, static_cast<off_t>(started),
                                static_cast<off_t>(bytes - started), SYNC_FILE_RANGE_WRITE);
                started = bytes;
            }
        }
        close(in);
    }
    closedir(listing);
    if ((sync && fsync(out) != 0) || close(out) != 0) {
        std::perror("bench-durable-copy: fsync");
        return 1;
    }
    std::printf("%llu files, %llu bytes copied%s\n", files, bytes, sync ? " and synced" : "");
    return files > 0 ? 0 : 1;
}
