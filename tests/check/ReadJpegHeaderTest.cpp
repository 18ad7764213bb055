/*
 * Files are written to a temporary directory and read back through ReadJpegHeader, by path or by
 * an open descriptor with a size. The tests pin down three outcomes: a frame size when the headers
 * read as far as the first scan, a size of 0x0 for an empty file, and no value for a failure.
 * Callers must therefore look at the width as well as at whether there is a value. The last test
 * covers paths that are not regular files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "JpegFixtures.h"
#include "TempDir.h"
#include "check/ReadJpegHeader.h"

namespace qolt {
namespace {

using test::JpegSpec;
using test::MakeJpeg;
using test::TempDir;
using test::WriteFile;

// The filler pushes the frame header far into the file, so a reader that looked only at the first
// few kilobytes would miss it. A segment's length field has two bytes and counts itself, which
// limits the payload to 65533.
std::string WithLargeApp1(const std::string& jpeg, size_t payload) {
    return test::WithApp1(jpeg, std::string(payload, 'E'));
}

TEST(ReadJpegHeader, ReadsFrameSizeOfRealStreams) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t width, height;
    };
    // The cut file still gives its size, since no scan data is needed for it.
    const Case cases[] = {
        {"baseline.jpg", MakeJpeg({390, 567}), 390, 567},
        {"progressive.jpg", MakeJpeg({.Width = 780, .Height = 1134, .Progressive = true}), 780,
         1134},
        {"exif.jpg", WithLargeApp1(MakeJpeg({480, 640}), 60000), 480, 640},
        {"cut-after-scan-header.jpg", test::TruncateAfterFirstScanHeader(MakeJpeg({390, 558})), 390,
         558},
        {"empty.jpg", "", 0, 0},
    };
    for (const auto& c : cases) {
        WriteFile(dir.Path() / c.name, c.bytes);
        const auto size = ReadJpegHeader((dir.Path() / c.name).string());
        ASSERT_TRUE(size.has_value()) << c.name;
        EXPECT_EQ(size->Width, c.width) << c.name;
        EXPECT_EQ(size->Height, c.height) << c.name;
    }
}

// The descriptor form reads from where the descriptor stands and gives what
// the path form gives, failures included.
TEST(ReadJpegHeader, ThroughAnOpenDescriptorGivesWhatThePathGives) {
    TempDir dir;
    const std::string jpeg = MakeJpeg({480, 640});
    const std::pair<const char*, std::string> files[] = {
        {"baseline.jpg", jpeg},
        {"exif.jpg", WithLargeApp1(MakeJpeg({390, 567}), 60000)},
        {"empty.jpg", ""},
        {"png.jpg", test::MakePng()},
        {"cut.jpg", jpeg.substr(0, 200)},
    };
    for (const auto& [name, bytes] : files) {
        const std::string path = (dir.Path() / name).string();
        WriteFile(path, bytes);
        const auto byPath = ReadJpegHeader(path);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // The descriptor is newly opened and so stands at the start of the file; the size is
        // passed in by the caller.
        const auto byFd = ReadJpegHeader(fd, bytes.size());
        close(fd);
        // Once both are known to agree, testing byFd alone is enough before byPath is
        // dereferenced.
        ASSERT_EQ(byFd.has_value(), byPath.has_value()) << name;
        if (byFd) {
            EXPECT_EQ(byFd->Width, byPath->Width) << name;
            EXPECT_EQ(byFd->Height, byPath->Height) << name;
        }
    }
    // A descriptor whose size was seen as 0 is an empty file, whatever it holds now.
    WriteFile(dir.Path() / "grown.jpg", jpeg);
    const int fd = open((dir.Path() / "grown.jpg").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto asEmpty = ReadJpegHeader(fd, 0);
    ASSERT_TRUE(asEmpty.has_value());
    EXPECT_EQ(asEmpty->Width, 0u);
    close(fd);
}

TEST(ReadJpegHeader, FailsOnAnythingThatIsNotAJpegUpToItsFirstScan) {
    TempDir dir;
    const std::string jpeg = MakeJpeg({390, 567});
    const std::string scanCut = test::TruncateAfterFirstScanHeader(jpeg);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A scan header for three components takes 14 bytes with its marker, so dropping 20 removes it
    // whole. The EXIF case ends at byte 3000, inside a segment that claims 60000.
    const Case cases[] = {
        {"png.jpg", test::MakePng()},
        {"text.jpg", "hello, not a picture"},
        {"tables-only.jpg", test::MakeTablesOnlyJpeg()},
        {"cut-before-scan.jpg", scanCut.substr(0, scanCut.size() - 20)},
        {"soi-only.jpg", "\xFF\xD8"},
        {"exif-beyond-end.jpg", WithLargeApp1(jpeg, 60000).substr(0, 3000)},
    };
    for (const auto& c : cases) {
        WriteFile(dir.Path() / c.name, c.bytes);
        EXPECT_FALSE(ReadJpegHeader((dir.Path() / c.name).string()).has_value()) << c.name;
    }
}

TEST(ReadJpegHeader, RefusesWhatIsNotARegularFileWithoutBlocking) {
    TempDir dir;
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
    // blocking open would hang the test.
    const std::string fifo = (dir.Path() / "fifo.jpg").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    const std::string socketPath = (dir.Path() / "socket.jpg").string();
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must be strictly shorter than the field: copy adds no terminator, and the zeroed
    // byte after it serves as one.
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    socketPath.copy(addr.sun_path, socketPath.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    std::filesystem::create_directory(dir.Path() / "folder.jpg");

    // Reading /dev/null ends at once, as with an empty file, but it must give no value rather than
    // 0x0.
    for (const std::string& path :
         {fifo, socketPath, std::string("/dev/null"), (dir.Path() / "folder.jpg").string(),
          (dir.Path() / "missing.jpg").string()}) {
        EXPECT_FALSE(ReadJpegHeader(path).has_value()) << path;
    }
    close(sock);
}

}  // namespace
}  // namespace qolt
