/*
 * Exercises the Windows path, listing, file, move and program-image functions against real files
 * in a temporary folder, and uses direct Win32 calls to check the results from outside. Names with
 * Chinese characters and spaces run through the cases, so the conversion between UTF-8 and wide
 * strings is tested along the way. Handles from OpenOther play the part of another program, and
 * their access and share flags decide which later opens, moves and deletions Windows refuses. The
 * sharing retry budget outlives a single call, so the test that shortens it sets it to 10 seconds
 * after each round.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "WinTempDir.h"
#include "platform/DirectoryListing.h"
#include "platform/FileOpenError_win.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/PathStatus.h"
#include "platform/Program.h"
#include "platform/RenameNoReplace.h"
#include "platform/SharingRetry_win.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

using test::MakeWinDirectory;
using test::WinTempDir;
using test::WriteWinFile;

// The map sorts by name and keeps one entry per name, so it shows content but neither order nor
// duplicates. A folder that cannot be listed gives an empty map.
std::map<std::string, bool> ListAll(const std::string& dir) {
    std::map<std::string, bool> out;
    DirectoryListing listing(dir);
    DirectoryEntry entry;
    while (listing.Next(entry)) out[entry.Name] = entry.IsDirectory;
    return out;
}

// The names in the order FindFirstFileW itself gives them.
std::vector<std::string> RawOrder(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(WidePath(dir + "\\*").c_str(), &data);
    // FindFirstFileW reports failure with INVALID_HANDLE_VALUE, not null, and there is then no
    // search handle to close.
    if (find == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled in the first entry, so it must be stored before
    // FindNextFileW overwrites the buffer.
    do names.push_back(FromWide(data.cFileName));
    while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

TEST(WindowsPath, SplitsAtTheLastBackslashOrDriveColon) {
    struct Case {
        const char* Path;
        const char* Dir;
        const char* Name;
    };
    // In each row Dir followed by Name gives back Path exactly. "C:a.jpg" is relative to the
    // current folder of drive C, so its folder must stay "C:"; adding a backslash would point at
    // the root instead.
    const Case cases[] = {
        {"C:\\photos\\batch\\a.jpg", "C:\\photos\\batch\\", "a.jpg"},
        {"C:\\photos\\batch\\", "C:\\photos\\batch\\", ""},
        {"C:\\", "C:\\", ""},
        {"C:a.jpg", "C:", "a.jpg"},
        {"D:\\考生\\照片 1.jpg", "D:\\考生\\", "照片 1.jpg"},
        {"\\\\server\\share\\x.jpg", "\\\\server\\share\\", "x.jpg"},
        {"a.jpg", "", "a.jpg"},
        {"", "", ""},
    };
    EXPECT_EQ(PathDelim, '\\');
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFileDir(c.Path), c.Dir) << c.Path;
        EXPECT_EQ(ExtractFileName(c.Path), c.Name) << c.Path;
    }
    // Only ASCII letters change; the bytes of the Chinese characters pass through untouched.
    EXPECT_EQ(AsciiUpper("thumbs.db 考生"), "THUMBS.DB 考生");
}

TEST(WindowsPath, DriveAndShareRootsAreWholeFileSystems) {
    const std::pair<const char*, bool> cases[] = {
        {"C:\\", true},
        {"C:", true},
        {"c:\\\\", true},
        {"Z:/", true},
        {"\\", true},
        {"\\\\?\\C:\\", true},
        {"\\\\?\\C:", true},
        {"\\\\.\\D:\\", true},
        {"\\\\server\\share\\", true},
        {"\\\\server\\share", true},
        {"\\\\server\\", true},
        {"//server/share/", true},
        {"\\\\?\\UNC\\server\\share\\", true},
        {"\\\\?\\unc\\server\\share", true},
        {"", false},
        {"C:\\photos", false},
        {"C:\\photos\\", false},
        {"C:photos", false},
        {"\\\\?\\C:\\考生\\", false},
        {"\\\\server\\share\\photos\\", false},
        {"\\\\?\\UNC\\server\\share\\photos", false},
        {"photos\\", false},
        {"CC:\\", false},
    };
    for (const auto& [path, root] : cases) EXPECT_EQ(IsFileSystemRoot(path), root) << path;
}

TEST(WindowsListing, ListsEveryEntryWithItsDirectoryAttributeInFileSystemOrder) {
    // The second hint puts Chinese characters into the path of the listed folder itself, not just
    // into the entry names.
    for (const std::string hint : {"qolt", "考生照片"}) {
        WinTempDir dir(hint);
        WriteWinFile(dir / "a.jpg", "x");
        WriteWinFile(dir / "考生1.JPG", "");
        WriteWinFile(dir / "名字 带空格.jpeg", "yy");
        MakeWinDirectory(dir / "子目录");
        MakeWinDirectory(dir / "sub.jpg");
        WriteWinFile(dir / "hidden.jpg", "h");
        // A hidden file must still be listed, so the attribute is set to catch a listing that
        // filters by it.
        SetFileAttributesW(ToWide(dir / "hidden.jpg").c_str(), FILE_ATTRIBUTE_HIDDEN);

        // "sub.jpg" is a folder, which shows that the kind comes from the directory attribute and
        // not from the extension.
        const std::map<std::string, bool> expected = {{".", true},
                                                      {"..", true},
                                                      {"a.jpg", false},
                                                      {"考生1.JPG", false},
                                                      {"名字 带空格.jpeg", false},
                                                      {"子目录", true},
                                                      {"sub.jpg", true},
                                                      {"hidden.jpg", false}};
        EXPECT_EQ(ListAll(dir.Path()), expected) << hint;
        // A trailing delimiter changes nothing.
        EXPECT_EQ(ListAll(dir.Path() + "\\"), expected) << hint;

        // The map above has lost the order, so the names are collected again in a vector and
        // compared with what Windows returns for the same unchanged folder.
        std::vector<std::string> order;
        DirectoryListing listing(dir.Path());
        DirectoryEntry entry;
        while (listing.Next(entry)) order.push_back(entry.Name);
        EXPECT_EQ(order, RawOrder(dir.Path())) << hint;
    }
}

TEST(WindowsListing, ListsNothingForWhatIsNotAFolder) {
    WinTempDir dir;
    WriteWinFile(dir / "file.jpg", "x");
    for (const std::string& path :
         {std::string(), dir / "missing", dir / "file.jpg", dir / "missing\\deeper"}) {
        DirectoryListing listing(path);
        DirectoryEntry entry;
        EXPECT_FALSE(listing.Next(entry)) << path;
        // Asking again after the end must give false again, so a listing that never opened can be
        // polled without harm to the caller's loop.
        EXPECT_FALSE(listing.Next(entry)) << path;
    }
}

TEST(WindowsFiles, SizesAndKindsFromTheDirectoryEntry) {
    WinTempDir dir("大小");
    const struct {
        const char* Name;
        size_t Size;
    } files[] = {{"empty.jpg", 0}, {"one.jpg", 1}, {"考生.jpg", 1048576}, {"over.jpg", 1048577}};
    // The sizes cover nothing, one byte, exactly 1 MiB (1048576) and one byte more.
    for (const auto& f : files) {
        WriteWinFile(dir / f.Name, std::string(f.Size, 'j'));
        EXPECT_EQ(FileSize(dir / f.Name), std::optional<uint64_t>(f.Size)) << f.Name;
        EXPECT_TRUE(FileExists(dir / f.Name)) << f.Name;
        EXPECT_FALSE(DirectoryExists(dir / f.Name)) << f.Name;
    }
    MakeWinDirectory(dir / "文件夹");
    EXPECT_TRUE(DirectoryExists(dir / "文件夹"));
    EXPECT_FALSE(FileExists(dir / "文件夹"));
    EXPECT_TRUE(DirectoryExists(dir.Path() + "\\"));
    // A missing file has no size at all, which differs from the size 0 that "empty.jpg" gives
    // above. The empty path is handled like a missing one.
    for (const std::string& missing : {dir / "missing.jpg", dir / "no\\such.jpg", std::string()}) {
        EXPECT_EQ(FileSize(missing), std::nullopt) << missing;
        EXPECT_FALSE(FileExists(missing)) << missing;
        EXPECT_FALSE(DirectoryExists(missing)) << missing;
    }
}

TEST(WindowsFiles, ReadOnlyFileReadsSkipsAndRefusesWhatIsNotAFile) {
    WinTempDir dir("读取");
    std::string bytes;
    // Since 7 and 256 share no factor, the low byte runs through all 256 values before repeating.
    // A read that starts up to 255 bytes off therefore gives different data and cannot match by
    // chance.
    for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7);
    WriteWinFile(dir / "照片.jpg", bytes);

    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(dir / "照片.jpg"));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), bytes.size());
    std::string head(100, '\0');
    ASSERT_EQ(file.Read(head.data(), head.size()), 100);
    EXPECT_EQ(head, bytes.substr(0, 100));
    ASSERT_TRUE(file.Skip(1000));
    std::string rest(bytes.size(), '\0');
    long total = 0;
    // One Read may return less than was asked for, so the pieces are added up until it gives 0 at
    // the end or a negative value on failure. After 100 bytes read and 1000 skipped, 298900 of the
    // 300000 should remain, starting at offset 1100.
    for (long n; (n = file.Read(rest.data() + total, rest.size() - total)) > 0;) total += n;
    EXPECT_EQ(rest.substr(0, total), bytes.substr(1100));
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // Reading a closed file gives -1, which a caller can tell from the 0 that means end of file.
    EXPECT_EQ(file.Read(head.data(), 1), -1);

    MakeWinDirectory(dir / "folder.jpg");
    // NUL and CON are device names that Windows can open although no such file exists in the
    // folder, so a successful system open alone does not prove that a path is a file. The same
    // object is reused here after Close, and a refused Open must leave it closed.
    for (const std::string& path : {dir / "folder.jpg", dir / "missing.jpg", std::string("NUL"),
                                    std::string("CON"), std::string()}) {
        EXPECT_FALSE(file.Open(path)) << path;
        EXPECT_FALSE(file.IsOpen()) << path;
    }
}

// The access is what this handle wants to do; the share mode is what it lets others do. Windows
// checks both against each handle already open on the file. OPEN_EXISTING keeps it from creating a
// file, and the caller must close a valid handle.
HANDLE OpenOther(const std::string& path, DWORD access, DWORD share) {
    return CreateFileW(ToWide(path).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST(WindowsFiles, AnOpenPhotoCanBeReadByOthersButNotChangedMovedOrDeleted) {
    WinTempDir dir("共享");
    const std::string photo = dir / "考生.jpg";
    WriteWinFile(photo, "jpeg bytes");
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(photo));

    const HANDLE reader = OpenOther(photo, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);

    // This handle shares reading and writing, so the refusal can only come from ReadOnlyFile,
    // whose own handle does not share writing.
    const HANDLE writer = OpenOther(photo, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    // Deleting and renaming both need delete access, which the open photo does not share either.
    EXPECT_FALSE(DeleteFileW(ToWide(photo).c_str()));
    EXPECT_FALSE(MoveFileW(ToWide(photo).c_str(), ToWide(dir / "moved.jpg").c_str()));

    file.Close();
    // A share mode of 0 tolerates no other handle that is reading, so this open succeeds only if
    // Close really gave the file back.
    const HANDLE later = OpenOther(photo, GENERIC_WRITE, 0);
    EXPECT_NE(later, INVALID_HANDLE_VALUE);
    if (later != INVALID_HANDLE_VALUE) CloseHandle(later);
}

TEST(WindowsFiles, APhotoBeingWrittenElsewhereDoesNotOpen) {
    WinTempDir dir;
    const std::string photo = dir / "busy.jpg";
    WriteWinFile(photo, "jpeg bytes");
    // The writer allows others to read and write, yet Open must fail, because ReadOnlyFile does
    // not accept a writer beside it. Once the writer is closed the same object opens the same
    // path.
    const HANDLE writer = OpenOther(photo, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    ReadOnlyFile file;
    EXPECT_FALSE(file.Open(photo));
    CloseHandle(writer);
    EXPECT_TRUE(file.Open(photo));
}

TEST(WindowsFiles, AFailedOpenNamesWhatTheOperatorCanPutRight) {
    // Codes count one by one and not as a range: 357 gives None while 362 and 388 do not. Access
    // denied and a missing file give None too, as neither means a holder or absent content.
    const struct {
        DWORD Error;
        OpenObstacle Expected;
    } cases[] = {
        {ERROR_SHARING_VIOLATION, OpenObstacle::HeldByAnotherProgram},
        {ERROR_LOCK_VIOLATION, OpenObstacle::HeldByAnotherProgram},
        {362, OpenObstacle::NotOnThisComputer},  // the cloud provider is not running
        {388, OpenObstacle::NotOnThisComputer},  // its network is unavailable
        {398, OpenObstacle::NotOnThisComputer},  // the fetch was cancelled
        {426, OpenObstacle::NotOnThisComputer},  // the fetch timed out
        {ERROR_FILE_OFFLINE, OpenObstacle::NotOnThisComputer},
        {357, OpenObstacle::None},
        {ERROR_ACCESS_DENIED, OpenObstacle::None},
        {ERROR_FILE_NOT_FOUND, OpenObstacle::None},
        {ERROR_INVALID_NAME, OpenObstacle::None},
    };
    for (const auto& c : cases) EXPECT_EQ(OpenObstacleOf(c.Error), c.Expected) << c.Error;

    EXPECT_TRUE(IsNotOnThisComputer(FILE_ATTRIBUTE_ARCHIVE | 0x00400000));  // recall on access
    EXPECT_TRUE(IsNotOnThisComputer(0x00040000));                           // recall on open
    EXPECT_TRUE(IsNotOnThisComputer(FILE_ATTRIBUTE_OFFLINE));
    // A reparse point alone is not enough to call the content absent, since links carry that
    // attribute as well.
    EXPECT_FALSE(IsNotOnThisComputer(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT));

    // And from a real open: a holder that shares nothing, then none.
    WinTempDir dir("占用");
    const std::string photo = dir / "考生.jpg";
    WriteWinFile(photo, "jpeg bytes");
    const OwnedFd folder = OpenDirectory(dir.Path());
    ASSERT_TRUE(folder.IsOpen());
    const HANDLE holder = OpenOther(photo, GENERIC_READ, 0);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    OpenObstacle obstacle = OpenObstacle::None;
    EXPECT_FALSE(OpenRegularFileAt(folder.Get(), "考生.jpg", false, &obstacle));
    EXPECT_EQ(obstacle, OpenObstacle::HeldByAnotherProgram);
    CloseHandle(holder);
    // The variable still says HeldByAnotherProgram from the open before, so None here proves that
    // a failure without a known obstacle overwrites the old value.
    EXPECT_FALSE(OpenRegularFileAt(folder.Get(), "无.jpg", false, &obstacle));
    EXPECT_EQ(obstacle, OpenObstacle::None);
    const auto opened = OpenRegularFileAt(folder.Get(), "考生.jpg", false, &obstacle);
    ASSERT_TRUE(opened);
    EXPECT_EQ(obstacle, OpenObstacle::None);
    EXPECT_FALSE(opened->Status.NotOnThisComputer);
}

// A scanner holding a fresh file without sharing deletion: each move waits for it
// within the budget, and beyond it fails with EBUSY, leaving both names as they were.
TEST(WindowsFiles, MovesAndRemovalsWaitForAHolderWithinTheirBudget) {
    // Each entry is brought to one shape: 0 on success, otherwise an errno value, read directly
    // after the call before anything else can change it. RemoveFile has no target and ignores the
    // second path.
    const struct {
        const char* Name;
        std::function<int(const std::string&, const std::string&)> Move;
    } moves[] = {
        {"RenameNoReplace",
         [](const std::string& a, const std::string& b) { return RenameNoReplace(a, b); }},
        {"MoveReplacing", [](const std::string& a,
                             const std::string& b) { return MoveReplacing(a, b) ? 0 : errno; }},
        {"RemoveFile",
         [](const std::string& a, const std::string&) { return RemoveFile(a) ? 0 : errno; }},
    };
    for (const auto& move : moves) {
        for (const bool released : {true, false}) {
            SCOPED_TRACE(std::string(move.Name) + (released ? " released" : " held"));
            WinTempDir dir("移动");
            const std::string from = dir / "旧.uif";
            const std::string to = dir / "新.uif";
            WriteWinFile(from, "archive");
            // When the holder lets go after 300 ms, 20 seconds is only a ceiling that leaves room
            // for a slow machine. When it never lets go, 300 ms keeps the wait for the failure
            // short.
            SetSharingRetryBudget(std::chrono::milliseconds(released ? 20000 : 300));
            // Leaving out FILE_SHARE_DELETE is what blocks the moves and the removal.
            const HANDLE holder = OpenOther(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
            // The move blocks this thread while it waits, so another thread has to close the
            // handle. It captures locals by reference and must be joined before they go out of
            // scope.
            std::thread closer([&] {
                if (!released) return;
                Sleep(300);
                CloseHandle(holder);
            });
            const int error = move.Move(from, to);
            // Destroying a thread that is still joinable ends the process, so the join comes
            // before the checks. In the held case the handle is closed only here, after the move
            // has given up.
            closer.join();
            if (!released) CloseHandle(holder);
            SetSharingRetryBudget(std::chrono::milliseconds(10000));
            if (released) {
                EXPECT_EQ(error, 0);
                EXPECT_EQ(GetFileAttributesW(WidePath(from).c_str()), INVALID_FILE_ATTRIBUTES);
            } else {
                EXPECT_EQ(error, EBUSY);
                EXPECT_NE(GetFileAttributesW(WidePath(from).c_str()), INVALID_FILE_ATTRIBUTES);
                // After RenameNoReplace or MoveReplacing fails, the target must not exist, not
                // even in part.
                EXPECT_EQ(GetFileAttributesW(WidePath(to).c_str()), INVALID_FILE_ATTRIBUTES);
            }
        }
    }
}

TEST(WindowsFiles, PathsLongerThanMaxPathWork) {
    WinTempDir dir("长路径");
    std::string path = dir.Path();
    const std::string part = "照片文件夹-" + std::string(60, 'd');
    // Each level adds 77 bytes of UTF-8 but 67 UTF-16 units, and the latter are what the limit of
    // 260 counts. Starting from 60 bytes, the loop passes 137, 214, 291 and 368 and stops at 445:
    // five levels, or 335 units on top of the start. Each folder is made before the one below it.
    while (path.size() < 400) {
        path += "\\" + part;
        MakeWinDirectory(path);
    }
    const std::string photo = path + "\\考生.jpg";
    ASSERT_GT(photo.size(), static_cast<size_t>(MAX_PATH));
    WriteWinFile(photo, "12345");
    EXPECT_EQ(FileSize(photo), std::optional<uint64_t>(5));
    EXPECT_TRUE(FileExists(photo));
    EXPECT_TRUE(DirectoryExists(path));
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(photo));
    char buffer[8];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5);
    file.Close();
    const std::map<std::string, bool> expected = {{".", true}, {"..", true}, {"考生.jpg", false}};
    EXPECT_EQ(ListAll(path), expected);
}

TEST(WindowsProgram, NamesTheRunningExecutableAndItsFolder) {
    const std::string self = ProgramFilePath();
    const std::string dir = ProgramDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '\\');
    // The folder already ends in a backslash, so the name is appended directly. The executable
    // name is fixed here and must change together with the name of the build target.
    EXPECT_EQ(self, dir + "win_platform_tests.exe");
    EXPECT_TRUE(FileExists(self));
    EXPECT_TRUE(DirectoryExists(dir));
    EXPECT_EQ(self.find('/'), std::string::npos);
}

TEST(WindowsProgram, OnlyAProgramImageMayBeStarted) {
    const WinTempDir dir;
    // The buffer begins with the "MZ" mark but holds only zeros after it, with no PE header to
    // find. It must be refused, so checking the first two bytes is not enough.
    std::string mzOnly(64, '\0');
    mzOnly[0] = 'M';
    mzOnly[1] = 'Z';
    WriteWinFile(dir / "text.exe", "not a program\n");
    WriteWinFile(dir / "empty.exe", "");
    WriteWinFile(dir / "mz-only.exe", mzOnly);
    MakeWinDirectory(dir / "folder.exe");
    // Every refused path ends in ".exe", so the extension cannot decide. The running test program
    // serves as the one real image.
    const std::vector<std::pair<std::string, bool>> cases = {
        {ProgramFilePath(), true},    {dir / "text.exe", false},   {dir / "empty.exe", false},
        {dir / "mz-only.exe", false}, {dir / "folder.exe", false}, {dir / "missing.exe", false},
    };
    for (const auto& [path, runnable] : cases) EXPECT_EQ(MayExecute(path), runnable) << path;
}

}  // namespace
}  // namespace qolt
