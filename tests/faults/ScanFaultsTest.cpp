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
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "FaultSupport.h"
#include "JpegFixtures.h"
#include "TempDir.h"
#include "check/FolderSnapshot.h"
#include "check/PhotoChecks.h"
#include "check/ScanFolder.h"
#include "platform/Text.h"
#include "run-model/CheckSession.h"
#include "run-model/ReportBlocks.h"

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

const std::string Unrecognised = "   文件为系统不能识别的类型";

std::string OnlyFailure(const std::string& name) {
    return "检查不通过：\r\n1) " + ShownName(name) + Unrecognised;
}

void ExpectOneUnrecognised(const CheckSession& s, const std::string& name) {
    EXPECT_EQ(s.FailCount, 1);
    EXPECT_EQ(s.WarnCount, 0);
    EXPECT_EQ(s.PassCount, 0);
    EXPECT_EQ(BlockText(s, CheckVerdict::Failed), OnlyFailure(name));
    EXPECT_TRUE(BlockText(s, CheckVerdict::Warned).empty());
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
        const bool ok = s.FailCount == 1 && s.PassCount == 0 &&
                        BlockText(s, CheckVerdict::Failed) == OnlyFailure("a.jpg");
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

std::string MakeSocketAt(const fs::path& p, const fs::path&) {
    return MakeSocket(p);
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
        EXPECT_NE(BlockText(s, CheckVerdict::Failed).find(") " + ShownName(name) + Unrecognised),
                  std::string::npos)
            << name;
    EXPECT_EQ(BlockText(s, CheckVerdict::Failed).find("folder.jpg"), std::string::npos);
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
        EXPECT_TRUE(BlockText(s, CheckVerdict::Failed).empty() &&
                    BlockText(s, CheckVerdict::Warned).empty())
            << p;
    }
}

// A skipped name is packed without a check, so only a plain file may pass
// unchecked; anything else in its place is refused and blocks packing.
struct SkippedThing {
    const char* Name;
    const char* Entry;
    std::function<std::string(const fs::path& at, const fs::path& outside)>
        Make;  // skip reason or ""
    bool Refused;
};

void PrintTo(const SkippedThing& c, std::ostream* os) {
    *os << c.Name;
}

class SkippedName : public ::testing::TestWithParam<SkippedThing> {};

TEST_P(SkippedName, IsPackedUncheckedOnlyAsAPlainFile) {
    TempDir dir;
    const fs::path folder = dir.Path() / "photos";
    fs::create_directory(folder);
    test::WriteFile(dir.Path() / "secret.txt", "another user's file");
    test::WriteFile(folder / "1.jpg", test::MakeJpeg({}));
    const std::string why = GetParam().Make(folder / GetParam().Entry, dir.Path());
    if (!why.empty()) GTEST_SKIP() << why;
    test::Watchdog watchdog(60);
    for (unsigned workers : {1u, 3u}) {
        CheckSession s;
        ScanOptions options;
        options.Workers = workers;
        EXPECT_TRUE(ScanFolder(s, folder.string(), options).Listed);
        EXPECT_EQ(s.PassCount, 1);
        if (GetParam().Refused) {
            EXPECT_EQ(s.FailCount, 1);
            EXPECT_EQ(BlockText(s, CheckVerdict::Failed), OnlyFailure(GetParam().Entry));
        } else {
            EXPECT_EQ(s.FailCount, 0);
            EXPECT_TRUE(BlockText(s, CheckVerdict::Failed).empty());
        }
    }
}

std::string SymlinkTo(const fs::path& target, const fs::path& at) {
    fs::create_symlink(target, at);
    return "";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SkippedName,
    ::testing::Values(
        SkippedThing{"LinkToAnotherUsersFile", "Thumbs.db",
                     [](const fs::path& at, const fs::path& out) {
                         return SymlinkTo(out / "secret.txt", at);
                     },
                     true},
        SkippedThing{"IndexAsALinkToAPhoto", "考生证件编号.JPG",
                     [](const fs::path& at, const fs::path&) { return SymlinkTo("1.jpg", at); },
                     true},
        SkippedThing{"DanglingLink", "thumbs.db",
                     [](const fs::path& at, const fs::path&) { return SymlinkTo("gone", at); },
                     true},
        SkippedThing{"Fifo", "THUMBS.DB",
                     [](const fs::path& at, const fs::path&) {
                         return mkfifo(at.c_str(), 0644) == 0 ? "" : std::string("mkfifo failed");
                     },
                     true},
        SkippedThing{"Socket", "考生证件编号.jpg", MakeSocketAt, true},
        SkippedThing{"HardLinkToAnotherUsersFile", "Thumbs.db",
                     [](const fs::path& at, const fs::path& out) {
                         fs::create_hard_link(out / "secret.txt", at);
                         return std::string();
                     },
                     true},
        SkippedThing{"IndexAsAHardLinkToAPhoto", "考生证件编号.JPG",
                     [](const fs::path& at, const fs::path&) {
                         fs::create_hard_link(at.parent_path() / "1.jpg", at);
                         return std::string();
                     },
                     true},
        SkippedThing{"SparseTwoGigabytes", "Thumbs.db",
                     [](const fs::path& at, const fs::path&) {
                         test::WriteFile(at, "cache");
                         fs::resize_file(at, uint64_t{2} << 30);
                         return std::string();
                     },
                     true},
        SkippedThing{"PlainSmallFile", "Thumbs.db",
                     [](const fs::path& at, const fs::path&) {
                         test::WriteFile(at, "cache");
                         return std::string();
                     },
                     false},
        SkippedThing{"PlainThreeMegabytes", "考生证件编号.Jpg",
                     [](const fs::path& at, const fs::path&) {
                         test::WriteFile(at, std::string(3 << 20, 'i'));
                         return std::string();
                     },
                     false},
        // A folder, or a link to one, is skipped as a folder before its name is looked at.
        SkippedThing{"LinkToAFolder", "Thumbs.db",
                     [](const fs::path& at, const fs::path& out) { return SymlinkTo(out, at); },
                     false}),
    [](const auto& info) { return std::string(info.param.Name); });

// File times come from the kernel's coarse clock: once it has ticked, a
// change gets a time different from every earlier one.
void WaitForTimestampTick() {
    timespec start, now;
    clock_gettime(CLOCK_REALTIME_COARSE, &start);
    do {
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
}

void SetModifiedTime(const fs::path& p, time_t seconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

void ReplaceByRename(const fs::path& p, const std::string& bytes) {
    const fs::path fresh = p.string() + ".new";
    test::WriteFile(fresh, bytes);
    fs::rename(fresh, p);
}

// Rewrites in place: same inode, then puts the old modification time back.
void RewriteKeepingTheTime(const fs::path& p, const std::string& bytes) {
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    WaitForTimestampTick();
    const int fd = open(p.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    close(fd);
    const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// A checked folder: photos, a skipped name, a subfolder, and a photo that is
// a link to a file outside, its times set in the past so that any rewrite shows.
struct CheckedFolder {
    TempDir Dir;
    fs::path Folder = Dir.Path() / "photos";
    fs::path Outside = Dir.Path() / "outside";
    std::string Photo = test::MakeJpeg({390, 567});
    std::string Other = test::MakeJpeg({390, 570});  // same verdict, other bytes

    CheckedFolder() {
        fs::create_directories(Folder / "sub");
        fs::create_directory(Outside);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) test::WriteFile(Folder / name, Photo);
        test::WriteFile(Folder / "Thumbs.db", "cache");
        test::WriteFile(Outside / "real.jpg", Photo);
        test::WriteFile(Outside / "copy.jpg", Photo);
        fs::create_symlink(Outside / "real.jpg", Folder / "link.jpg");
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "Thumbs.db"})
            SetModifiedTime(Folder / name, 1000000000);
        SetModifiedTime(Outside / "real.jpg", 1000000000);
    }
};

struct Swap {
    const char* Name;
    std::function<void(CheckedFolder&)> Apply;
};

void PrintTo(const Swap& c, std::ostream* os) {
    *os << c.Name;
}

class ChangedAfterTheCheck : public ::testing::TestWithParam<Swap> {};

// After the check passes everything, the folder changes; the pack step's
// fresh snapshot must tell. Only the unchanged folder may compare equal.
TEST_P(ChangedAfterTheCheck, IsSeenByTheFreshSnapshot) {
    CheckedFolder f;
    CheckSession s;
    ScanOptions options;
    options.Workers = 2;
    const ScanResult scan = ScanFolder(s, f.Folder.string(), options);
    ASSERT_TRUE(scan.Listed);
    ASSERT_EQ(s.PassCount, 4);
    ASSERT_EQ(s.FailCount + s.WarnCount, 0);
    ASSERT_TRUE(SameFolderContents(scan.Snapshot, *SnapshotFolder(scan.Folder)));

    GetParam().Apply(f);
    const auto fresh = SnapshotFolder(scan.Folder);
    const bool unchanged = std::string(GetParam().Name) == "NothingChanges";
    EXPECT_EQ(fresh && SameFolderContents(scan.Snapshot, *fresh), unchanged);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ChangedAfterTheCheck,
    ::testing::Values(
        Swap{"NothingChanges", [](CheckedFolder&) {}},
        Swap{"PhotoReplacedByTheSameBytesAndTime",
             [](CheckedFolder& f) {
                 ReplaceByRename(f.Folder / "a.jpg", f.Photo);
                 SetModifiedTime(f.Folder / "a.jpg", 1000000000);
             }},
        Swap{"PhotoReplacedByANonJpeg",
             [](CheckedFolder& f) { ReplaceByRename(f.Folder / "b.jpg", "not a photo"); }},
        Swap{"PhotoRewrittenInPlace",
             [](CheckedFolder& f) { test::WriteFile(f.Folder / "c.jpg", f.Other); }},
        Swap{"PhotoRewrittenWithItsOldTimePutBack",
             [](CheckedFolder& f) {
                 RewriteKeepingTheTime(f.Folder / "a.jpg", std::string(100, 'x'));
             }},
        Swap{"PhotoGrows",
             [](CheckedFolder& f) {
                 std::ofstream(f.Folder / "a.jpg", std::ios::app | std::ios::binary) << "tail";
             }},
        Swap{"FileAdded", [](CheckedFolder& f) { test::WriteFile(f.Folder / "d.jpg", f.Photo); }},
        Swap{"HiddenFileAdded",
             [](CheckedFolder& f) { test::WriteFile(f.Folder / ".secret", "x"); }},
        Swap{"PhotoRemoved", [](CheckedFolder& f) { fs::remove(f.Folder / "b.jpg"); }},
        Swap{"SkippedNameBecomesALink",
             [](CheckedFolder& f) {
                 fs::remove(f.Folder / "Thumbs.db");
                 fs::create_symlink(f.Outside / "real.jpg", f.Folder / "Thumbs.db");
             }},
        Swap{"SubfolderBecomesAFile",
             [](CheckedFolder& f) {
                 fs::remove(f.Folder / "sub");
                 test::WriteFile(f.Folder / "sub", "unchecked");
             }},
        Swap{"FolderSwappedForALinkToACopy",
             [](CheckedFolder& f) {
                 const fs::path copy = f.Dir.Path() / "copy";
                 fs::copy(f.Folder, copy,
                          fs::copy_options::recursive | fs::copy_options::copy_symlinks);
                 fs::rename(f.Folder, f.Dir.Path() / "checked");
                 fs::create_directory_symlink(copy, f.Folder);
             }},
        Swap{"LinkRetargetedToAnIdenticalCopy",
             [](CheckedFolder& f) {
                 fs::remove(f.Folder / "link.jpg");
                 fs::create_symlink(f.Outside / "copy.jpg", f.Folder / "link.jpg");
             }},
        Swap{"LinkTargetReplaced",
             [](CheckedFolder& f) { ReplaceByRename(f.Outside / "real.jpg", f.Photo); }},
        Swap{"LinkTargetRewritten",
             [](CheckedFolder& f) { test::WriteFile(f.Outside / "real.jpg", f.Other); }}),
    [](const auto& info) { return std::string(info.param.Name); });

// What happens to a.jpg while it is being checked: after its open and before
// its header is read, through the scan's seam.
struct MidRead {
    const char* Name;
    std::function<void(CheckedFolder&)> Apply;
    bool FailsTheCheck;  // else the check judged the old file and the snapshot must tell
};

void PrintTo(const MidRead& c, std::ostream* os) {
    *os << c.Name;
}

class ChangedWhileRead : public ::testing::TestWithParam<std::tuple<MidRead, unsigned>> {};

TEST_P(ChangedWhileRead, NeverCountsAsPassed) {
    const auto& [change, workers] = GetParam();
    CheckedFolder f;
    CheckSession s;
    ScanOptions options;
    options.Workers = workers;
    int changes = 0;
    options.BeforeRead = [&](std::string_view name) {
        if (name != "a.jpg") return;
        ++changes;
        change.Apply(f);
    };
    const ScanResult scan = ScanFolder(s, f.Folder.string(), options);
    ASSERT_EQ(changes, 1);
    const bool failed =
        BlockText(s, CheckVerdict::Failed).find(") a.jpg" + Unrecognised) != std::string::npos;
    const auto fresh = SnapshotFolder(scan.Folder);
    const bool detected = !fresh || !SameFolderContents(scan.Snapshot, *fresh);
    if (change.FailsTheCheck) {
        EXPECT_TRUE(failed);
        EXPECT_EQ(s.FailCount, 1);
        EXPECT_EQ(s.PassCount, 3);
    } else {
        EXPECT_TRUE(failed || detected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ChangedWhileRead,
    ::testing::Combine(
        ::testing::Values(
            MidRead{"RewrittenAsPng",
                    [](CheckedFolder& f) { test::WriteFile(f.Folder / "a.jpg", test::MakePng()); },
                    true},
            MidRead{"EmptiedOut", [](CheckedFolder& f) { fs::resize_file(f.Folder / "a.jpg", 0); },
                    true},
            MidRead{"RewrittenAsALargerPhoto",
                    [](CheckedFolder& f) {
                        test::WriteFile(f.Folder / "a.jpg", test::MakeJpeg({780, 1134}));
                    },
                    true},
            MidRead{"GrowsATail",
                    [](CheckedFolder& f) {
                        std::ofstream(f.Folder / "a.jpg", std::ios::app | std::ios::binary)
                            << "tail";
                    },
                    true},
            MidRead{"RewrittenAtTheSameSizeWithItsTimePutBack",
                    [](CheckedFolder& f) {
                        RewriteKeepingTheTime(f.Folder / "a.jpg",
                                              f.Other.substr(0, f.Photo.size()));
                    },
                    true},
            MidRead{"ReplacedByRenameWithAPng",
                    [](CheckedFolder& f) { ReplaceByRename(f.Folder / "a.jpg", test::MakePng()); },
                    false},
            MidRead{"Removed", [](CheckedFolder& f) { fs::remove(f.Folder / "a.jpg"); }, false}),
        ::testing::Values(1u, 4u)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).Name) + "_" +
               std::to_string(std::get<1>(info.param)) + "Workers";
    });

// Bytes this process has had from read and pread so far; none where the
// kernel keeps no such count.
std::optional<uint64_t> BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;) {
        uint64_t value = 0;
        if (!(io >> value)) break;
        if (key == "rchar:") return value;
    }
    return std::nullopt;
}

// What happens to b.jpg after the listing and before its open: the photos are
// opened without a look at them first, so the open must find out what a look
// would have, through the seam of the photo before it (one worker, name order).
struct BeforeOpen {
    const char* Name;
    std::function<void(CheckedFolder&)> Apply;
    const char* Failure;  // b.jpg's text in the report, or "" when it is not listed
    int Passed;
};

void PrintTo(const BeforeOpen& c, std::ostream* os) {
    *os << c.Name;
}

class ChangedBeforeItsOpen : public ::testing::TestWithParam<BeforeOpen> {};

TEST_P(ChangedBeforeItsOpen, IsJudgedAsItIsWhenOpened) {
    const BeforeOpen& change = GetParam();
    CheckedFolder f;
    test::Watchdog watchdog(60);
    CheckSession s;
    ScanOptions options;
    options.Workers = 1;
    std::optional<uint64_t> readBefore;
    options.BeforeRead = [&](std::string_view name) {
        if (name != "a.jpg") return;
        change.Apply(f);
        readBefore = BytesReadSoFar();
    };
    std::vector<RunProgress> reports;
    options.Control.Progress = [&](const RunProgress& p) { reports.push_back(p); };
    const ScanResult scan = ScanFolder(s, f.Folder.string(), options);
    const std::optional<uint64_t> readAfter = BytesReadSoFar();
    ASSERT_TRUE(readBefore.has_value());

    EXPECT_EQ(s.PassCount, change.Passed);
    EXPECT_EQ(s.WarnCount, 0);
    const std::string failures = BlockText(s, CheckVerdict::Failed);
    if (*change.Failure) {
        EXPECT_EQ(s.FailCount, 1);
        EXPECT_NE(failures.find(") b.jpg" + std::string(change.Failure)), std::string::npos)
            << failures;
    } else {
        EXPECT_EQ(s.FailCount, 0) << failures;
    }
    // Counted as classified, whatever the listing had made of it.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().FilesDone, reports.back().FilesTotal);
    EXPECT_EQ(reports.back().FilesDone, static_cast<uint64_t>(s.PassCount + s.FailCount));
    EXPECT_EQ(reports.back().FilesUnsized, 0u);
    // The snapshot holds the folder as it is now, for the pack step to confirm.
    const auto fresh = SnapshotFolder(scan.Folder);
    ASSERT_TRUE(fresh.has_value());
    EXPECT_TRUE(SameFolderContents(scan.Snapshot, *fresh));
    // A file over the limit is judged by its header alone, however small it was listed.
    if (readAfter) {
        EXPECT_LT(*readAfter - *readBefore, uint64_t{256} << 10);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ChangedBeforeItsOpen,
    ::testing::Values(
        BeforeOpen{"NothingChanges", [](CheckedFolder&) {}, "", 4},
        BeforeOpen{"GrowsPastTheLimit",
                   [](CheckedFolder& f) {
                       std::ofstream(f.Folder / "b.jpg", std::ios::app | std::ios::binary)
                           << std::string(1048576, 'x');
                   },
                   "   文件大小", 3},
        BeforeOpen{"BecomesALinkToAPhoto",
                   [](CheckedFolder& f) {
                       fs::remove(f.Folder / "b.jpg");
                       fs::create_symlink(f.Outside / "copy.jpg", f.Folder / "b.jpg");
                   },
                   "", 4},
        BeforeOpen{"BecomesAFolder",
                   [](CheckedFolder& f) {
                       fs::remove(f.Folder / "b.jpg");
                       fs::create_directory(f.Folder / "b.jpg");
                   },
                   "", 3},
        BeforeOpen{"BecomesAFifo",
                   [](CheckedFolder& f) {
                       fs::remove(f.Folder / "b.jpg");
                       ASSERT_EQ(mkfifo((f.Folder / "b.jpg").c_str(), 0644), 0);
                   },
                   Unrecognised.c_str(), 3},
        BeforeOpen{"Vanishes", [](CheckedFolder& f) { fs::remove(f.Folder / "b.jpg"); },
                   Unrecognised.c_str(), 3}),
    [](const auto& info) { return std::string(info.param.Name); });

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
// more memory than its entries need, whatever the files' sizes. The names are
// hard links to a few files, so that making the folder writes no data and costs
// the same on a busy disk as on a quiet one.
TEST(HugeFolder, HundredThousandEntriesCostOnlyThemselves) {
    constexpr int Count = 100000;
    TempDir dir;
    TempDir originals;
    const std::string header = test::TruncateAfterFirstScanHeader(test::MakeJpeg({}));
    const auto sparse = [&](const std::string& path, off_t size) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
    };
    // ext4 allows 65,000 links to a file.
    constexpr int LinksPerFile = 50000;
    const std::string fourGigabytes = originals.Str() + "4gb.jpg";
    sparse(fourGigabytes, off_t{4} << 30);
    std::string twoMegabytes;
    for (int i = 0; i < Count; ++i) {
        if (i % LinksPerFile == 0) {
            twoMegabytes = originals.Str() + "2mb-" + std::to_string(i / LinksPerFile) + ".jpg";
            sparse(twoMegabytes, off_t{2} << 20);
        }
        char name[32];
        std::snprintf(name, sizeof name, "p%06d.jpg", i);
        const std::string path = dir.Str() + name;
        const std::string& target = i % 25000 == 0 ? fourGigabytes : twoMegabytes;
        ASSERT_EQ(link(target.c_str(), path.c_str()), 0) << path << ": " << std::strerror(errno);
    }

    test::Watchdog watchdog(300);
    const size_t heapBefore = HeapInUse();
    const long peakBefore = PeakResidentKb();
    CheckSession s;
    ScanFolder(s, dir.Str());
    const size_t heapAfter = HeapInUse();
    const long peakAfter = PeakResidentKb();

    EXPECT_EQ(s.FailCount, Count);
    EXPECT_EQ(s.PassCount + s.WarnCount, 0);
    const std::string failures = BlockText(s, CheckVerdict::Failed);
    EXPECT_NE(failures.find("\r\n100000) p"), std::string::npos);
    EXPECT_NE(failures.find("   文件大小4194305KB,系统接受最大文件为1024KB"), std::string::npos);

    // What the entries hold: the list itself and any name too long to sit inside its string.
    size_t entryBytes = s.Entries.capacity() * sizeof(CheckEntry);
    for (const CheckEntry& entry : s.Entries)
        if (entry.Name.capacity() > std::string().capacity())
            entryBytes += entry.Name.capacity() + 1;
    const size_t heapGrowth = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
    RecordProperty("EntryBytes", std::to_string(entryBytes));
    RecordProperty("HeapGrowthBytes", std::to_string(heapGrowth));
    RecordProperty("PeakGrowthKb", std::to_string(peakAfter - peakBefore));
    EXPECT_LE(heapGrowth, entryBytes + (size_t{1} << 20))
        << "heap grew by " << heapGrowth << " bytes for " << entryBytes << " bytes of entries";
#ifndef QOLT_ASAN
    // The peak would show a single file read whole (4 GB claimed); a list
    // that doubles while growing may briefly hold its old and new buffers.
    const long peakGrowthKb = peakAfter - peakBefore;
    EXPECT_LE(peakGrowthKb, static_cast<long>(3 * entryBytes / 1024 + 32 * 1024))
        << "peak resident memory grew by " << peakGrowthKb << " KB";
#else
    (void)peakBefore;
    (void)peakAfter;
#endif
}

}  // namespace
}  // namespace qolt
