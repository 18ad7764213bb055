/*
 * Checks the file layer against real files, links, FIFOs and pipes in temporary folders. One
 * fixture builds a folder with an entry of each kind, and its tests go through tables of names to
 * fix what status, open and listing calls give for each. The remaining tests cover descriptor
 * ownership, reads that must or must not wait, disk usage and the core count. Several cases would
 * hang rather than fail if a call blocked, so FIFOs and pipes are used on purpose.
 */
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/DirectoryListing.h"
#include "platform/Files.h"
#include "platform/OwnedFd.h"
#include "platform/Processors.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// F_GETFD changes nothing and fails for a number that is not open. The answer holds for the same
// file only while nothing else opens one, since the system hands out free numbers again.
bool IsOpenDescriptor(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

TEST(OwnedFd, ClosesOnceAndFollowsMoves) {
    const int raw = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        OwnedFd first(raw);
        OwnedFd second(std::move(first));
        // A moved-from object must count as closed; otherwise both would close the same number
        // when the block ends.
        EXPECT_FALSE(first.IsOpen());
        EXPECT_EQ(second.Get(), raw);
        OwnedFd third;
        third = std::move(second);
        EXPECT_EQ(third.Get(), raw);
        // Two moves must not have closed it. Only the end of the block does, which the check after
        // it confirms.
        EXPECT_TRUE(IsOpenDescriptor(raw));
    }
    EXPECT_FALSE(IsOpenDescriptor(raw));

    OwnedFd released(open("/dev/null", O_RDONLY | O_CLOEXEC));
    // Release gives up ownership without closing. Close on the emptied object then succeeds and
    // leaves the descriptor alone, so the test has to close it itself.
    const int kept = released.Release();
    EXPECT_FALSE(released.IsOpen());
    EXPECT_TRUE(released.Close());
    EXPECT_TRUE(IsOpenDescriptor(kept));
    close(kept);
}

// One folder holding every kind of entry the scan meets.
class EntryKinds : public ::testing::Test {
  protected:
    // The link targets are relative, so they resolve within this folder. The FIFO has no writer,
    // so a plain blocking open for reading would wait for ever.
    void SetUp() override {
        WriteFile(Dir.Path() / "file", "abc");
        fs::create_directory(Dir.Path() / "dir");
        fs::create_symlink("file", Dir.Path() / "link-to-file");
        fs::create_symlink("dir", Dir.Path() / "link-to-dir");
        fs::create_symlink("missing", Dir.Path() / "dangling");
        ASSERT_EQ(mkfifo((Dir.Path() / "fifo").c_str(), 0600), 0);
        Folder = OpenDirectory(Dir.Str());
        ASSERT_TRUE(Folder.IsOpen());
    }
    // Declared before Folder: members are destroyed in reverse, so the descriptor closes before
    // the folder object goes.
    TempDir Dir;
    OwnedFd Folder;
};

TEST_F(EntryKinds, StatusAtTellsEachKindWithAndWithoutFollowingLinks) {
    struct Case {
        const char* name;
        // The first is the kind of the entry itself, the second that of what it leads to. They
        // differ only for links, and a dangling link has the first but not the second.
        std::optional<FileKind> own, followed;  // none: no status
    };
    const Case cases[] = {
        {"file", FileKind::Regular, FileKind::Regular},
        {"dir", FileKind::Directory, FileKind::Directory},
        {"link-to-file", FileKind::SymbolicLink, FileKind::Regular},
        {"link-to-dir", FileKind::SymbolicLink, FileKind::Directory},
        {"dangling", FileKind::SymbolicLink, std::nullopt},
        {"fifo", FileKind::Other, FileKind::Other},
        {"absent", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto own = StatusAt(Folder.Get(), c.name, false);
        const auto followed = StatusAt(Folder.Get(), c.name, true);
        // Turns a status into its kind and keeps "no status" as an empty optional, so one
        // comparison covers both outcomes.
        EXPECT_EQ(own ? std::optional(own->Kind) : std::nullopt, c.own) << c.name;
        EXPECT_EQ(followed ? std::optional(followed->Kind) : std::nullopt, c.followed) << c.name;
    }
    const auto file = StatusAt(Folder.Get(), "file", false);
    const auto viaLink = StatusAt(Folder.Get(), "link-to-file", true);
    EXPECT_EQ(file->Size, 3u);
    // An inode number is unique only within one device, so both must match to show that the link
    // led to the same file.
    EXPECT_EQ(file->Inode, viaLink->Inode);
    EXPECT_EQ(file->Device, viaLink->Device);
}

// The last argument decides whether a link may be followed. Following helps only where the target
// is a regular file: a link to a folder is refused either way.
TEST_F(EntryKinds, OnlyRegularFilesOpenAndLinksOnlyWhenAllowed) {
    struct Case {
        const char* name;
        bool opensFollowing, opensNotFollowing;
    };
    const Case cases[] = {
        {"file", true, true},          {"link-to-file", true, false}, {"dir", false, false},
        {"link-to-dir", false, false}, {"dangling", false, false},    {"fifo", false, false},
        {"absent", false, false},
    };
    for (const auto& c : cases) {
        const auto following = OpenRegularFileAt(Folder.Get(), c.name, true);
        const auto notFollowing = OpenRegularFileAt(Folder.Get(), c.name, false);
        EXPECT_EQ(following.has_value(), c.opensFollowing) << c.name;
        EXPECT_EQ(notFollowing.has_value(), c.opensNotFollowing) << c.name;
        if (following) {
            EXPECT_EQ(following->Status.Kind, FileKind::Regular);
            EXPECT_EQ(following->Status.Size, 3u);
            // Reads block again once open: the non-blocking open is for FIFOs only.
            EXPECT_EQ(fcntl(following->Fd.Get(), F_GETFL) & O_NONBLOCK, 0) << c.name;
        }
    }
    // The calls that take a path follow links without being asked, for files and folders alike.
    EXPECT_TRUE(OpenRegularFile(Dir.Str() + "link-to-file").has_value());
    EXPECT_FALSE(OpenDirectory(Dir.Str() + "file").IsOpen());
    EXPECT_FALSE(OpenDirectory(Dir.Str() + "absent").IsOpen());
    EXPECT_FALSE(OpenDirectory(Dir.Str() + "fifo").IsOpen());
    EXPECT_TRUE(OpenDirectory(Dir.Str() + "link-to-dir").IsOpen());
}

// A failure is told in one of two ways: Error holds the system's code when nothing could be
// reached, and Found holds the kind when something was there but not a regular file. A folder
// gives 0 and Directory, an absent name ENOENT and Unknown.
TEST_F(EntryKinds, AReadOnlyOpenSaysWhyItGaveNothing) {
    struct Case {
        const char* name;
        bool opens;
        int error;
        FileKind found;
    };
    const Case cases[] = {
        {"file", true, 0, FileKind::Unknown},
        {"link-to-file", true, 0, FileKind::Unknown},
        {"dir", false, 0, FileKind::Directory},
        {"link-to-dir", false, 0, FileKind::Directory},
        {"fifo", false, 0, FileKind::Other},  // without waiting for a writer
        {"dangling", false, ENOENT, FileKind::Unknown},
        {"absent", false, ENOENT, FileKind::Unknown},
    };
    for (const auto& c : cases) {
        // New for each case, so a value left by an earlier failure cannot pass for this one's.
        OpenFailure failure;
        const auto opened = OpenReadOnly(Dir.Str() + c.name, &failure);
        ASSERT_EQ(opened.has_value(), c.opens) << c.name;
        if (opened) {
            EXPECT_EQ(opened->Status.Size, 3u);
            EXPECT_EQ(fcntl(opened->Fd.Get(), F_GETFL) & O_NONBLOCK, 0) << c.name;
            continue;
        }
        EXPECT_EQ(failure.Error, c.error) << c.name;
        EXPECT_EQ(failure.Found, c.found) << c.name;
        // The class built on the same open must refuse the same names and stay closed afterwards.
        ReadOnlyFile file;
        EXPECT_FALSE(file.Open(Dir.Str() + c.name)) << c.name;
        EXPECT_FALSE(file.IsOpen());
    }
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(Dir.Str() + "link-to-file"));
    EXPECT_EQ(file.Size(), 3u);
    char bytes[8] = {};
    // Asks for eight bytes and gets the three there are; the zeroed buffer ends the string.
    EXPECT_EQ(file.Read(bytes, sizeof bytes), 3);
    EXPECT_STREQ(bytes, "abc");
}

// Opening a device can act (a tape rewinds, a watchdog arms), so through a
// link nothing but a regular file is opened at all, as the kernel sees it.
TEST_F(EntryKinds, ALinkToWhatIsNoRegularFileIsNeverOpened) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is on the FIFO itself and must be in place before the attempts, as inotify reports
    // only what happens afterwards.
    ASSERT_GE(inotify_add_watch(watch, (Dir.Path() / "fifo").c_str(), IN_OPEN), 0);
    fs::create_symlink("fifo", Dir.Path() / "link-to-fifo");
    EXPECT_FALSE(OpenRegularFileAt(Folder.Get(), "link-to-fifo", true).has_value());
    EXPECT_FALSE(OpenRegularFile(Dir.Str() + "link-to-fifo").has_value());
    alignas(inotify_event) char events[1024];
    // With no event queued, a read from the non-blocking watch fails at once. An open of the FIFO
    // would have left an event and made the result positive.
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the FIFO was opened";
    close(watch);

    // The refusal must not go too far: a link to a regular file still opens, and the descriptor
    // can be read.
    const auto viaLink = OpenRegularFileAt(Folder.Get(), "link-to-file", true);
    ASSERT_TRUE(viaLink.has_value());
    char bytes[8] = {};
    EXPECT_EQ(read(viaLink->Fd.Get(), bytes, sizeof bytes), 3);
    EXPECT_STREQ(bytes, "abc");
}

TEST_F(EntryKinds, ForEachEntryListsEveryNameOnceAndLeavesTheFolderUsable) {
    std::map<std::string, FileKind> seen;
    // Listing moves the read position of the folder's descriptor. The second round finds the names
    // again only if each call starts from the beginning.
    for (int round = 0; round < 2; ++round) {
        seen.clear();
        ASSERT_TRUE(ForEachEntry(Folder.Get(), [&](const char* name, FileKind listed) {
            // emplace reports false for a name already in the map, which catches an entry listed
            // twice.
            EXPECT_TRUE(seen.emplace(name, listed).second) << name;
        }));
    }
    // Six entries made by the fixture plus "." and "..", which the listing passes on rather than
    // hides.
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_TRUE(seen.count(".") && seen.count(".."));
    // File systems may leave the type to a later stat; when they tell it, it is right.
    for (const auto& [name, kind] : {std::pair<std::string, FileKind>{"file", FileKind::Regular},
                                     {"dir", FileKind::Directory},
                                     {"dangling", FileKind::SymbolicLink},
                                     {"fifo", FileKind::Other}}) {
        ASSERT_TRUE(seen.count(name)) << name;
        if (seen[name] != FileKind::Unknown) {
            EXPECT_EQ(seen[name], kind) << name;
        }
    }
    // Names must still resolve against the same descriptor after it has been listed twice.
    EXPECT_TRUE(OpenRegularFileAt(Folder.Get(), "file", false).has_value());
    EXPECT_FALSE(ForEachEntry(-1, [](const char*, FileKind) {}));
    // A failed listing has to leave the system's reason in errno for the caller.
    EXPECT_EQ(errno, EBADF);
}

// A descriptor left non-blocking that has nothing yet is made blocking and
// read again, never reported as a failed read. The writer writes only once the
// flag is gone, so the first read always finds nothing.
TEST(ReadSome, WaitsOnADescriptorLeftNonBlocking) {
    int ends[2];
    // Both ends start non-blocking. Each end has its own flags, so making the reader blocking
    // leaves the writer as it was.
    ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const OwnedFd reader(ends[0]), writer(ends[1]);
    // Watches the reader's flag from a second thread, since this one is inside ReadSome until the
    // bytes come.
    std::thread late([&] {
        while (fcntl(reader.Get(), F_GETFL) & O_NONBLOCK) std::this_thread::yield();
        EXPECT_EQ(write(writer.Get(), "late", 4), 4);
    });
    char buffer[8] = {};
    const long got = ReadSome(reader.Get(), buffer, sizeof buffer);
    late.join();
    EXPECT_EQ(got, 4);
    EXPECT_EQ(std::string(buffer, 4), "late");
}

// Enough bytes in, the read stops: a file of the size expected is not read
// again only to find its end, and one byte more is seen when there is one. A
// pipe that stays open stands for that end: a read beyond the bytes written
// would wait for ever.
TEST(ReadAtLeast, StopsOnceEnoughAreInAndSeesMoreWhenThereIsMore) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const OwnedFd reader(ends[0]);
    OwnedFd writer(ends[1]);
    uint8_t buffer[8] = {};
    // Runs the read on another thread so that one which never returns becomes a failure after 30
    // seconds. Closing the writer then gives the pipe an end, which frees the stuck read and lets
    // get() return.
    const auto readWithin = [&](size_t enough, size_t size) {
        auto read = std::async(std::launch::async,
                               [&] { return ReadAtLeast(reader.Get(), buffer, enough, size); });
        if (read.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            static_cast<void>(writer.Close());
            ADD_FAILURE() << "the read waited for bytes beyond those it needed";
        }
        return read.get();
    };
    ASSERT_EQ(write(writer.Get(), "abcdef", 6), 6);
    // Six bytes are in and six are enough, so the read must stop although there is room for a
    // seventh.
    EXPECT_EQ(readWithin(6, 7), std::optional<size_t>(6));
    ASSERT_EQ(write(writer.Get(), "xyz", 3), 3);
    // Two would be enough, but all three waiting bytes fit in the space given, so the extra one is
    // reported.
    EXPECT_EQ(readWithin(2, 3), std::optional<size_t>(3));
    static_cast<void>(writer.Close());
    // With the writer closed and the pipe empty, the end of input counts as a read of 0 bytes. It
    // is not an error, even though 8 were asked for.
    EXPECT_EQ(ReadAtLeast(reader.Get(), buffer, 8, 8), std::optional<size_t>(0));
}

TEST(FileStatus, ASparseFileOccupiesFarLessThanItsSize) {
    TempDir dir;
    const fs::path path = dir.Path() / "sparse";
    WriteFile(path, "x");
    // Growing the file writes no data, so the added part is a hole: the size is 1 GiB while the
    // blocks in use must stay below 1 MiB.
    fs::resize_file(path, uint64_t{1} << 30);
    const auto sparse = StatusAt(AT_FDCWD, path.string(), false);
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->Size, uint64_t{1} << 30);
    EXPECT_LT(sparse->AllocatedBytes, uint64_t{1} << 20);

    WriteFile(dir.Path() / "dense", std::string(1 << 20, 'd'));
    const int fd = open((dir.Path() / "dense").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A file system may put off choosing blocks until the data is written out, and the count could
    // still be low before that.
    fsync(fd);
    const auto dense = StatusOf(fd);
    close(fd);
    ASSERT_TRUE(dense);
    // Half the size is asked for, not all of it, which leaves room for a file system that stores
    // the data in fewer blocks.
    EXPECT_GE(dense->AllocatedBytes, dense->Size / 2);
}

TEST(UsableCores, CountsAtLeastOneAndNoMoreThanTheMachineHas) {
    const unsigned cores = UsableCores();
    EXPECT_GE(cores, 1u);
    const unsigned machine = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is unknown, and then there is no upper
    // bound to check.
    if (machine > 0) {
        EXPECT_LE(cores, machine);
    }
}

}  // namespace
}  // namespace qolt
