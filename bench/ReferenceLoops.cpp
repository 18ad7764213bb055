/*
 * Walks a folder with different amounts of work per file and tallies what it saw, as baselines to
 * time against. The single-threaded loops work while the folder is being listed; the parallel ones
 * list it first, then let threads claim batches of paths through an atomic counter. Each thread
 * writes only its own tally, and these are summed after the join, so the tallies need no lock.
 */
#include "ReferenceLoops.h"

#include "PageAlignedBuffer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <jpeglib.h>

namespace qolt::bench {
namespace {

template <typename PerFile>
void ForEachFile(const std::string& dir, PerFile perFile) {
    DIR* handle = opendir(dir.c_str());
    if (!handle) return;
    // One string is rewritten for each entry, so a callback that keeps a path must copy it, as the
    // push_back callbacks do.
    std::string path;
    while (const dirent* entry = readdir(handle)) {
        // Entries marked as directories are passed over, . and .. among them; the walk does not
        // descend.
        if (entry->d_type == DT_DIR) continue;
        path.assign(dir).append("/").append(entry->d_name);
        perFile(path);
    }
    closedir(handle);
}

void ReadFirstBlock(const std::string& path, LoopTally& tally) {
    unsigned char block[4096];
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // An empty file or a failed read adds nothing to the checksum.
    if (read(fd, block, sizeof block) > 0) tally.Checksum += block[0];
    close(fd);
}

struct ErrorTrap {
    // Must stay the first member: OnError casts the jpeg_error_mgr pointer back to ErrorTrap,
    // which works only while both share one address.
    jpeg_error_mgr Public;
    std::jmp_buf Jump;
};

void OnError(j_common_ptr cinfo) {
    // libjpeg expects error_exit not to return, and its default ends the process; the jump lets
    // the loop go on to the next file.
    std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->Jump, 1);
}
void Quiet(j_common_ptr, int) {}

// Only plain data lives in this frame: libjpeg leaves it by longjmp.
uint32_t HeaderWidth(std::FILE* file) {
    jpeg_decompress_struct cinfo;
    ErrorTrap trap;
    cinfo.err = jpeg_std_error(&trap.Public);
    trap.Public.error_exit = OnError;
    trap.Public.emit_message = Quiet;
    // An error while the header is read, as for a file that is no JPEG, arrives here with 1: the
    // decompressor is released and the width counts as 0.
    if (setjmp(trap.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    const uint32_t width = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK ? cinfo.image_width : 0;
    jpeg_destroy_decompress(&cinfo);
    return width;
}

void ParseHeader(const std::string& path, LoopTally& tally) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    tally.Checksum += HeaderWidth(file);
    std::fclose(file);
}

}  // namespace

namespace {

// Both references stat each file, then look at its start twice, as the checks do.
LoopTally StatAndTwice(const std::string& dir, void (*look)(const std::string&, LoopTally&)) {
    LoopTally tally;
    ForEachFile(dir, [&](const std::string& path) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) return;
        ++tally.Files;
        tally.Bytes += static_cast<uint64_t>(st.st_size);
        look(path, tally);
        look(path, tally);
    });
    return tally;
}

}  // namespace

LoopTally StatAndReadTwice(const std::string& dir) {
    return StatAndTwice(dir, ReadFirstBlock);
}

LoopTally StatAndParseTwice(const std::string& dir) {
    return StatAndTwice(dir, ParseHeader);
}

LoopTally StatAndReadParallel(const std::string& dir, unsigned threads, int reads) {
    std::vector<std::string> paths;
    ForEachFile(dir, [&](const std::string& path) { paths.push_back(path); });

    // Small batches keep the threads busy to the end without a shared counter per file.
    constexpr size_t Batch = 16;
    std::atomic<size_t> next{0};
    // At least one tally even for 0 threads, since the calling thread works on tallies[0]. With 4,
    // three threads are started beside it.
    std::vector<LoopTally> tallies(std::max(1u, threads));
    auto work = [&](LoopTally& tally) {
        // fetch_add gives out each start once. With 40 paths the starts are 0, 16 and 32, the last
        // batch is cut at 40, and a thread that draws 48 or more stops.
        for (size_t first; (first = next.fetch_add(Batch)) < paths.size();) {
            const size_t last = std::min(paths.size(), first + Batch);
            for (size_t i = first; i < last; ++i) {
                struct stat st;
                if (stat(paths[i].c_str(), &st) != 0) continue;
                ++tally.Files;
                tally.Bytes += static_cast<uint64_t>(st.st_size);
                for (int r = 0; r < reads; ++r) ReadFirstBlock(paths[i], tally);
            }
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < tallies.size(); ++t) pool.emplace_back(work, std::ref(tallies[t]));
    work(tallies[0]);
    // The threads hold references to tallies, paths and next, so all must end before the sums are
    // taken and these locals go away.
    for (std::thread& thread : pool) thread.join();

    LoopTally total;
    for (const LoopTally& tally : tallies) {
        total.Files += tally.Files;
        total.Bytes += tally.Bytes;
        total.Checksum += tally.Checksum;
    }
    return total;
}

LoopTally WholeReadParallel(const std::string& dir, unsigned threads) {
    std::vector<std::string> paths;
    ForEachFile(dir, [&](const std::string& path) { paths.push_back(path); });
    constexpr size_t Batch = 16;
    std::atomic<size_t> next{0};
    std::vector<LoopTally> tallies(std::max(1u, threads));
    auto work = [&](LoopTally& tally) {
        // One buffer per thread, kept across its files, so no two threads read into the same
        // memory.
        PageAlignedBuffer buffer;
        for (size_t first; (first = next.fetch_add(Batch)) < paths.size();) {
            const size_t last = std::min(paths.size(), first + Batch);
            for (size_t i = first; i < last; ++i) {
                const int fd = open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) continue;
                struct stat st;
                if (fstat(fd, &st) == 0) {
                    ++tally.Files;
                    const auto size = static_cast<size_t>(st.st_size);
                    buffer.Reserve(size + 1);
                    size_t done = 0;
                    // The extra byte shows whether the file ends where fstat said. For 100 bytes,
                    // the first pread asks for 101 and gets 100, and the second asks for 1 at
                    // offset 100 and gets 0. A file that has grown stops the loop at 101.
                    for (ssize_t n;
                         done <= size && (n = pread(fd, buffer.Data() + done, size + 1 - done,
                                                    static_cast<off_t>(done))) > 0;)
                        done += static_cast<size_t>(n);
                    tally.Bytes += done;
                    if (done > 0) tally.Checksum += buffer.Data()[done - 1];
                }
                close(fd);
            }
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < tallies.size(); ++t) pool.emplace_back(work, std::ref(tallies[t]));
    work(tallies[0]);
    for (std::thread& thread : pool) thread.join();
    LoopTally total;
    for (const LoopTally& tally : tallies) {
        total.Files += tally.Files;
        total.Bytes += tally.Bytes;
        total.Checksum += tally.Checksum;
    }
    return total;
}

LoopTally ReadEverything(const std::string& dir) {
    LoopTally tally;
    std::vector<unsigned char> buffer(1 << 20);
    ForEachFile(dir, [&](const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        ++tally.Files;
        // Each read adds its first byte, so the checksum depends on how the file was split into
        // reads. The loop ends on 0 at the end of the file, or on a negative result.
        for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) {
            tally.Bytes += static_cast<uint64_t>(n);
            tally.Checksum += buffer[0];
        }
        close(fd);
    });
    return tally;
}

}  // namespace qolt::bench
