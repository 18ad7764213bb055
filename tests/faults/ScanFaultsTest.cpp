// A folder that changes under the scan, or holds things that are not photos:
// every such entry is a failure "unrecognised", and nothing blocks or crashes.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "FaultSupport.h"
#include "JpegFixtures.h"
#include "TempDir.h"
#include "check/CheckSession.h"
#include "check/PhotoChecks.h"
#include "check/ScanFolder.h"
#include "platform/Text.h"

#if defined(__SANITIZE_ADDRESS__)
#define QOLT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOLT_ASAN 1
#endif
#endif
#ifdef QOLT_ASAN
// From the sanitizer runtime; GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::u16string Unrecognised = u"   文件为系统不能识别的类型";

std::u16string OnlyFailure(const std::string& name) {
    return u"检查不通过：\r\n1) " + Utf8ToUtf16(name) + Unrecognised;
}

void ExpectOneUnrecognised(const CheckSession& s, const std::string& name) {
    EXPECT_EQ(s.FailCount, 1);
    EXPECT_EQ(s.WarnCount, 0);
    EXPECT_EQ(s.PassCount, 0);
    EXPECT_EQ(s.FailText, OnlyFailure(name));
    EXPECT_TRUE(s.WarnText.empty());
}

// What happens to a listed photo before its checks run. The scan lists and
// then checks one entry at a time, so the checks are run directly on the path
// right after the change, as they would be for an entry already listed.
struct Change {
    const char* Name;
    std::function<void(const fs::path&)> Apply;
};

void PrintTo(const Change& c, std::ostream* os) {
    *os << c.Name;
}

class ChangedAfterListing : public ::testing::TestWithParam<Change> {};

TEST_P(ChangedAfterListing, FailsAsUnrecognised) {
    TempDir dir;
    const fs::path photo = dir.Path() / "a.jpg";
    test::WriteFile(photo, test::MakeJpeg({}));
    CheckSession before;
    ClassifyPhoto(before, photo.string());
    ASSERT_EQ(before.PassCount, 1) << "the photo itself is good";

    GetParam().Apply(photo);
    CheckSession s;
    ClassifyPhoto(s, photo.string());
    ExpectOneUnrecognised(s, "a.jpg");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ChangedAfterListing,
    ::testing::Values(
        Change{"Vanishes", [](const fs::path& p) { fs::remove(p); }},
        Change{"BecomesADirectory",
               [](const fs::path& p) {
                   fs::remove(p);
                   fs::create_directory(p);
                   test::WriteFile(p / "inner.jpg", test::MakeJpeg({}));
               }},
        Change{"BecomesAnEmptyFile", [](const fs::path& p) { fs::resize_file(p, 0); }},
        Change{"IsCutToItsFirstBytes", [](const fs::path& p) { fs::resize_file(p, 100); }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Mode 000. Root reads through any mode, so as root the check runs in a child
// that has given up root; the read then fails as it would for any operator.
TEST(ChangedAfterListingUnreadable, ModeZeroFailsAsUnrecognised) {
    TempDir dir;
    const fs::path photo = dir.Path() / "a.jpg";
    test::WriteFile(photo, test::MakeJpeg({}));
    chmod(photo.c_str(), 0);
    if (geteuid() != 0) {
        CheckSession s;
        ClassifyPhoto(s, photo.string());
        ExpectOneUnrecognised(s, "a.jpg");
        return;
    }
    chmod(dir.Path().c_str(), 0755);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 65534 is "nobody" on Debian; any unprivileged user will do.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(3);
        CheckSession s;
        ClassifyPhoto(s, photo.string());
        const bool ok = s.FailCount == 1 && s.PassCount == 0 && s.FailText == OnlyFailure("a.jpg");
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "this machine does not let root become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "unreadable photo not classified as unrecognised";
}

// Things named x.jpg that are not files. Opening a FIFO without a writer, or
// reading a device, must not block or read without end.
struct Special {
    const char* Name;
    // Makes the thing at path; returns a reason to skip, or "".
    std::function<std::string(const fs::path&)> Make;
};

void PrintTo(const Special& c, std::ostream* os) {
    *os << c.Name;
}

class SpecialEntry : public ::testing::TestWithParam<Special> {};

TEST_P(SpecialEntry, IsUnrecognisedAndNeverBlocks) {
    TempDir dir;
    const std::string why = GetParam().Make(dir.Path() / "x.jpg");
    if (!why.empty()) GTEST_SKIP() << why;
    test::Watchdog watchdog(60);
    CheckSession s;
    ScanFolder(s, dir.Str());
    ExpectOneUnrecognised(s, "x.jpg");
}

std::string MakeSocket(const fs::path& p) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (p.string().size() >= sizeof address.sun_path) return "temporary path too long for a socket";
    std::strcpy(address.sun_path, p.c_str());
    const int rc = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    close(fd);
    return rc == 0 ? "" : std::string("bind: ") + std::strerror(errno);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SpecialEntry,
    ::testing::Values(Special{"Fifo",
                              [](const fs::path& p) {
                                  return mkfifo(p.c_str(), 0644) == 0
                                             ? ""
                                             : std::string("mkfifo failed");
                              }},
                      Special{"FifoWithAWriter",
                              [](const fs::path& p) -> std::string {
                                  if (mkfifo(p.c_str(), 0644) != 0) return "mkfifo failed";
                                  // A writer that keeps the FIFO open and never writes; it is
                                  // leaked on purpose and closed with the process.
                                  static int reader = -1, writer = -1;
                                  reader = open(p.c_str(), O_RDONLY | O_NONBLOCK);
                                  writer = open(p.c_str(), O_WRONLY | O_NONBLOCK);
                                  return writer >= 0 && reader >= 0 ? "" : "cannot open the FIFO";
                              }},
                      Special{"Socket", MakeSocket},
                      Special{"LinkToDevNull",
                              [](const fs::path& p) {
                                  fs::create_symlink("/dev/null", p);
                                  return std::string();
                              }},
                      Special{"LinkToDevZero",
                              [](const fs::path& p) {
                                  fs::create_symlink("/dev/zero", p);
                                  return std::string();
                              }},
                      Special{"LinkToATerminal",
                              [](const fs::path& p) {
                                  fs::create_symlink("/dev/tty", p);
                                  return std::string();
                              }},
                      Special{"DeviceNode",
                              [](const fs::path& p) -> std::string {
                                  if (mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0)
                                      return std::string("mknod needs root: ") +
                                             std::strerror(errno);
                                  return "";
                              }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(BrokenLinks, LoopsAndDanglingLinksAreUnrecognised) {
    TempDir dir;
    fs::create_symlink("b.jpg", dir.Path() / "a.jpg");
    fs::create_symlink("a.jpg", dir.Path() / "b.jpg");
    fs::create_symlink("self.jpg", dir.Path() / "self.jpg");
    fs::create_symlink("nowhere/at/all.jpg", dir.Path() / ".jpg");
    fs::create_symlink(dir.Path() / "gone", dir.Path() / "gone.jpg");
    // A link to a folder is a folder, and is skipped.
    fs::create_directory(dir.Path() / "sub");
    fs::create_symlink("sub", dir.Path() / "folder.jpg");
    test::Watchdog watchdog(60);
    CheckSession s;
    ScanFolder(s, dir.Str());
    EXPECT_EQ(s.FailCount, 5);
    EXPECT_EQ(s.PassCount + s.WarnCount, 0);
    for (const char* name : {"a.jpg", "b.jpg", "self.jpg", ".jpg", "gone.jpg"})
        EXPECT_NE(s.FailText.find(u") " + Utf8ToUtf16(name) + Unrecognised), std::u16string::npos)
            << name;
    EXPECT_EQ(s.FailText.find(u"folder.jpg"), std::u16string::npos);
}

// The chosen folder itself is not a folder: nothing is classified, nothing blocks.
TEST(BrokenFolder, AFolderPathThatIsNoFolderClassifiesNothing) {
    TempDir dir;
    const fs::path fifo = dir.Path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink("loop", dir.Path() / "loop");
    test::WriteFile(dir.Path() / "file.jpg", test::MakeJpeg({}));
    test::Watchdog watchdog(60);
    for (const fs::path& p : {fifo, dir.Path() / "loop", dir.Path() / "file.jpg",
                              fs::path("/dev/zero"), dir.Path() / "missing"}) {
        CheckSession s;
        EXPECT_EQ(ScanFolder(s, p.string()), p.string() + "/");
        EXPECT_EQ(s.FailCount + s.WarnCount + s.PassCount, 0) << p;
        EXPECT_TRUE(s.FailText.empty() && s.WarnText.empty()) << p;
    }
}

// Bytes the heap holds for the program (not the sanitizer's quarantine).
size_t HeapInUse() {
#ifdef QOLT_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// 100,000 photos that each claim 2 MB (sparse files with a real header) and a
// few that claim gigabytes: the scan ends, numbers every entry, and holds no
// more memory than its messages need, whatever the files' sizes.
TEST(HugeFolder, HundredThousandEntriesCostOnlyTheirMessages) {
    constexpr int Count = 100000;
    TempDir dir;
    const std::string header = test::TruncateAfterFirstScanHeader(test::MakeJpeg({}));
    for (int i = 0; i < Count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%06d.jpg", i);
        const std::string path = dir.Str() + name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
        const off_t size = i % 25000 == 0 ? (off_t{4} << 30) : (off_t{2} << 20);
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
    }

    test::Watchdog watchdog(900);
    const size_t heapBefore = HeapInUse();
    const long peakBefore = PeakResidentKb();
    CheckSession s;
    ScanFolder(s, dir.Str());
    const size_t heapAfter = HeapInUse();
    const long peakAfter = PeakResidentKb();

    EXPECT_EQ(s.FailCount, Count);
    EXPECT_EQ(s.PassCount + s.WarnCount, 0);
    EXPECT_NE(s.FailText.find(u"\r\n100000) p"), std::u16string::npos);
    EXPECT_NE(s.FailText.find(u"   文件大小4194305KB,系统接受最大文件为1024KB"),
              std::u16string::npos);

    const size_t messageBytes = s.FailText.capacity() * sizeof(char16_t);
    const size_t heapGrowth = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
    RecordProperty("MessageBytes", std::to_string(messageBytes));
    RecordProperty("HeapGrowthBytes", std::to_string(heapGrowth));
    RecordProperty("PeakGrowthKb", std::to_string(peakAfter - peakBefore));
    EXPECT_LE(heapGrowth, messageBytes + (size_t{1} << 20))
        << "heap grew by " << heapGrowth << " bytes for " << messageBytes << " bytes of messages";
#ifndef QOLT_ASAN
    // The peak would show a single file read whole (4 GB claimed); a string
    // that doubles while growing may briefly hold its old and new buffers.
    const long peakGrowthKb = peakAfter - peakBefore;
    EXPECT_LE(peakGrowthKb, static_cast<long>(3 * messageBytes / 1024 + 32 * 1024))
        << "peak resident memory grew by " << peakGrowthKb << " KB";
#else
    (void)peakBefore;
    (void)peakAfter;
#endif
}

}  // namespace
}  // namespace qolt
