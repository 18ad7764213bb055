/*
 * Checks, on Windows or under wine, the file handling that archiving and extraction rest on: shell
 * patterns, safe entry names, extraction below a destination, collecting source files, and reading
 * and writing archives. Apart from the first two tests, each builds a small tree in a WinTempDir,
 * acts on it and compares what is then on disk or reported. Pending and temporary files take their
 * final name only at Commit, so tests look before it, after it, and after an object is dropped
 * without it.
 */
#include <windows.h>

#include <gtest/gtest.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "ArchiveInput.h"
#include "ExtractTarget.h"
#include "FileCollector.h"
#include "TempArchiveFile.h"
#include "WinTempDir.h"
#include "platform/SharingRetry_win.h"
#include "platform/ShellPattern.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

using test::MakeWinDirectory;
using test::WinTempDir;
using test::WriteWinFile;

// Failures come back as text in angle brackets, so a failed comparison prints the reason. A test
// below also relies on the "<cannot open" prefix to show that a file does not have its name yet.
std::string ReadWinFile(const std::string& path) {
    FileInput input;
    if (!input.Open(path)) return "<cannot open: " + input.ErrorText() + ">";
    std::string bytes(input.Remaining(), '\0');
    if (!input.ReadExact(bytes.data(), bytes.size())) return "<cannot read>";
    return bytes;
}

// Sorted, so that expected lists do not depend on the order in which the file system returns
// names.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names = test::WinListedNames(folder);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Names(const WinTempDir& dir) {
    return NamesIn(dir.Path());
}

// The same table gives the same answers from glibc's fnmatch in the C locale.
TEST(WindowsTools, FnmatchMatchesLikeGlibc) {
    struct Row {
        const char* Pattern;
        const char* Name;
        bool Match;
    };
    const Row rows[] = {
        {"*.jpg", "a.jpg", true},
        {"*.jpg", "dir/a.jpg", true},
        {"*.jpg", "a.jpeg", false},
        {"?.jpg", "ab.jpg", false},
        {"?.jpg", "a.jpg", true},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[!a-c]x", "bx", false},
        {"[!a-c]x", "dx", true},
        {"[^a-c]x", "dx", true},
        {"[]]", "]", true},
        {"[]a]", "a", true},
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"[", "[", true},
        {"a[", "a[", true},
        {"a[b", "a[b", true},
        {"考生*", "考生1.jpg", true},
        {"*生*", "考生1.jpg", true},
        {"", "", true},
        {"*", "", true},
        {"a", "", false},
        {"", "a", false},
        {"**a", "xxa", true},
        {"*a*b", "zazzb", true},
        {"*a*b", "zazzbz", false},
        {"[a\\]]x", "]x", true},
        {"A.JPG", "a.jpg", false},
        {"dir/*", "dir/sub/a", true},
        {"*/a", "dir/a", true},
        {"[z-a]", "m", false},
        {"[-a]", "-", true},
        {"[a-]", "-", true},
        {"?.jpg", "考.jpg", false},
        {"???.jpg", "考.jpg", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MatchesShellPattern(row.Pattern, row.Name), row.Match)
            << row.Pattern << " ~ " << row.Name;
}

TEST(WindowsTools, ExtractionRefusesNamesWindowsWouldReadAsSomethingElse) {
    // Near misses that must stay allowed: CONSOLE only begins like a device name, COM10 has one
    // digit too many and LPTX has no digit.
    const char* const safe[] = {"a.jpg",   "考生/照片 1.jpg", "a b/c.d", "a.",
                                ".hidden", "CONSOLE",         "COM10",   "x/LPTX.txt"};
    for (const char* name : safe) EXPECT_TRUE(ExtractTarget::SafeName(name)) << name;
    // Windows finds a device such as CON in any letter case and with an extension, drops trailing
    // dots and spaces, so that ".. " can turn into "..", and reads a colon as a drive or a stream.
    // Backslashes count as separators there, so they are refused as well.
    const char* const unsafe[] = {
        "",    "/a",      "a/../b",  "..",       "a//b", "a\\b",   "..\\x", "C:x", "a:stream",
        "CON", "con.txt", "dir/NUL", "COM1.jpg", "lpt9", "AUX .x", "... ",  ".. ", "x/ ..",
        "a*b", "a?b",     "a<b",     "a|b",      "a\"b", "a\tb",   "ok/"};
    for (const char* name : unsafe) EXPECT_FALSE(ExtractTarget::SafeName(name)) << name;
}

TEST(WindowsTools, ExtractionCreatesFoldersAndFilesInsideTheDestinationOnly) {
    WinTempDir dir("解压");
    // Neither of these two folder levels exists yet, so Open has to create both.
    const std::string destination = dir / "新\\目的地";
    ExtractTarget target;
    ASSERT_TRUE(target.Open(destination)) << target.ErrorText();
    ASSERT_TRUE(target.MakeDirectory("考生"));
    EXPECT_TRUE(target.MakeDirectory("考生"));  // already there
    const std::string photo = destination + "\\考生\\深\\照片.jpg";
    {
        PendingFile file;
        // Nobody has made the folder 深 before this call, so BeginFile must create missing parents
        // itself.
        ASSERT_EQ(target.BeginFile("考生/深/照片.jpg", file), ExtractTarget::Start::Ready)
            << target.ErrorText();
        ASSERT_EQ(_write(file.Fd(), "jpeg!", 5), 5);
        // Only a committed file has its name.
        EXPECT_EQ(ReadWinFile(photo).rfind("<cannot open", 0), 0u);
        // The second argument is the modification time in Unix seconds, which is read back from
        // the file below.
        ASSERT_EQ(file.Commit(true, 1700000000), PendingFile::Placed::Yes);
    }
    EXPECT_EQ(ReadWinFile(photo), "jpeg!");
    WIN32_FILE_ATTRIBUTE_DATA facts;
    ASSERT_TRUE(GetFileAttributesExW(ToWide(photo).c_str(), GetFileExInfoStandard, &facts));
    // A FILETIME counts 100 ns ticks from 1601. Ten million ticks make a second, and 11644473600
    // seconds lie between 1601 and 1970, so the result can be compared with the Unix time given to
    // Commit.
    const uint64_t ticks = (uint64_t{facts.ftLastWriteTime.dwHighDateTime} << 32) |
                           facts.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ(ticks / 10000000ULL - 11644473600ULL, 1700000000u);

    // Taken names: left alone without overwrite; a dropped file leaves nothing.
    {
        PendingFile again;
        EXPECT_EQ(target.BeginFile("考生/深/照片.jpg", again), ExtractTarget::Start::Exists);
        PendingFile dropped;
        // This file is written but never committed; the end of the block destroys it, and the
        // listing below must not show it.
        ASSERT_EQ(target.BeginFile("考生/深/丢弃.jpg", dropped), ExtractTarget::Start::Ready);
        ASSERT_EQ(_write(dropped.Fd(), "x", 1), 1);
    }
    EXPECT_EQ(ReadWinFile(photo), "jpeg!");
    EXPECT_EQ(NamesIn(destination + "\\考生\\深"), std::vector<std::string>{"照片.jpg"});

    // A second target on the same folder, opened with overwriting on, may replace the photo that
    // the first one had to report as Exists.
    ExtractTarget overwriting;
    ASSERT_TRUE(overwriting.Open(destination, true));
    {
        PendingFile file;
        ASSERT_EQ(overwriting.BeginFile("考生/深/照片.jpg", file), ExtractTarget::Start::Ready);
        ASSERT_EQ(_write(file.Fd(), "new", 3), 3);
        ASSERT_EQ(file.Commit(false, 0), PendingFile::Placed::Yes);
    }
    EXPECT_EQ(ReadWinFile(photo), "new");

    PendingFile refused;
    EXPECT_EQ(target.BeginFile("../escape.jpg", refused), ExtractTarget::Start::Failed);
    EXPECT_NE(target.ErrorText().find("Unsafe name refused"), std::string::npos);
    // Read as a Windows path, this name goes into 考生 and then climbs two levels, which ends
    // outside the destination.
    EXPECT_EQ(target.BeginFile("考生\\..\\..\\escape.jpg", refused), ExtractTarget::Start::Failed);
    EXPECT_EQ(overwriting.BeginFile("考生", refused),
              ExtractTarget::Start::Failed);  // a folder stays
    std::string deepName;
    // The loop runs MaxDepth + 1 times, so the name has one folder more than the limit even before
    // the file name is added.
    for (size_t i = 0; i <= ExtractTarget::MaxDepth; ++i) deepName += "d/";
    EXPECT_EQ(target.BeginFile(deepName + "x.jpg", refused), ExtractTarget::Start::Failed);
    EXPECT_NE(target.ErrorText().find("too deep"), std::string::npos) << target.ErrorText();
    EXPECT_EQ(Names(dir), std::vector<std::string>{"新"});
}

TEST(WindowsTools, ExtractionDoesNotFollowALinkInsideTheDestination) {
    WinTempDir dir("链接");
    MakeWinDirectory(dir / "dest");
    MakeWinDirectory(dir / "outside");
    // Creating a link can need a privilege that the account lacks, so a failure here skips the
    // test instead of failing it.
    if (!CreateSymbolicLinkW(ToWide(dir / "dest\\link").c_str(), ToWide(dir / "outside").c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "no folder links here (error " << GetLastError() << ")";
    // Wine makes a Unix link that it does not report as a reparse point.
    const DWORD attributes = GetFileAttributesW(ToWide(dir / "dest\\link").c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "folder links are not reparse points here (wine); real Windows only";
    ExtractTarget target;
    ASSERT_TRUE(target.Open(dir / "dest"));
    PendingFile planted;
    // The link is refused as a parent of a file, as a parent of a folder, and as the folder
    // itself, although its target is an existing directory.
    EXPECT_EQ(target.BeginFile("link/planted.jpg", planted), ExtractTarget::Start::Failed);
    EXPECT_FALSE(target.MakeDirectory("link/sub"));
    EXPECT_FALSE(target.MakeDirectory("link"));
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(ToWide(dir / "outside\\*.*").c_str(), &data);
    int entries = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do ++entries;
        while (FindNextFileW(find, &data));
        FindClose(find);
    }
    EXPECT_LE(entries, 2);  // "." and ".." at most
}

// Folders get a trailing slash, so an expected list tells them apart from files of the same name.
std::vector<std::string> Stored(const FileCollector& collector) {
    std::vector<std::string> names;
    for (const SourceEntry& e : collector.Entries())
        names.push_back(e.StoredName + (e.IsDirectory ? "/" : ""));
    return names;
}

TEST(WindowsTools, CollectorStoresRelativeSlashNamesForBackslashPaths) {
    WinTempDir dir("收集");
    const std::string folder = dir / "考生照片";
    MakeWinDirectory(folder);
    MakeWinDirectory(folder + "\\乙");
    MakeWinDirectory(folder + "\\甲");
    WriteWinFile(folder + "\\b.jpg", "bb");
    WriteWinFile(folder + "\\a.jpg", "a");
    WriteWinFile(folder + "\\乙\\二.jpg", "2");
    WriteWinFile(folder + "\\甲\\一.jpg", "1");

    FileCollector baseFolder(NameMode::NoBaseFolder, true);
    baseFolder.Add(folder);
    EXPECT_EQ(baseFolder.Code(), ExitCode::Ok);
    // A folder comes first, then its files, then its subfolders with their contents. Names are in
    // byte order at each level: a.jpg was written after b.jpg yet precedes it, and 乙 precedes 甲.
    const std::vector<std::string> withBase = {
        "考生照片/",          "考生照片/a.jpg", "考生照片/b.jpg",    "考生照片/乙/",
        "考生照片/乙/二.jpg", "考生照片/甲/",   "考生照片/甲/一.jpg"};
    EXPECT_EQ(Stored(baseFolder), withBase);
    for (const SourceEntry& e : baseFolder.Entries()) {
        if (e.StoredName == "考生照片/b.jpg") {
            EXPECT_EQ(e.Size, 2u);
        }
    }

    FileCollector contents(NameMode::NoBaseFolder, true);
    // The trailing backslash asks for the contents only: the folder's own entry and its name in
    // front of the others both disappear.
    contents.Add(folder + "\\");
    const std::vector<std::string> inside = {"a.jpg",     "b.jpg", "乙/",
                                             "乙/二.jpg", "甲/",   "甲/一.jpg"};
    EXPECT_EQ(Stored(contents), inside);

    // A full path keeps the folders above the file but must lose the drive colon and the
    // backslashes, and must not start with a slash.
    FileCollector full(NameMode::FullPath, true);
    full.Add(folder + "\\a.jpg");
    ASSERT_EQ(full.Entries().size(), 1u);
    const std::string name = full.Entries()[0].StoredName;
    EXPECT_EQ(name.find(':'), std::string::npos) << name;
    EXPECT_EQ(name.find('\\'), std::string::npos) << name;
    EXPECT_NE(name.front(), '/');
    // The temporary folder's name begins with the label given to WinTempDir and a hyphen, so
    // finding it shows that the upper folders were kept.
    const std::string tail = "/收集-";
    EXPECT_NE(name.find(tail), std::string::npos) << name;
    EXPECT_EQ(name.substr(name.size() - std::string("/考生照片/a.jpg").size()), "/考生照片/a.jpg")
        << name;

    FileCollector missing(NameMode::NoBaseFolder, true);
    missing.Add(folder + "\\nothing.jpg");
    // A path that does not exist yields a warning and one message, not a thrown error.
    EXPECT_EQ(missing.Code(), ExitCode::Warning);
    ASSERT_EQ(missing.Messages().size(), 1u);
    EXPECT_EQ(missing.Messages()[0].rfind("Cannot find", 0), 0u);
}

TEST(WindowsTools, CollectorLeavesOutTheArchiveByItsIdentity) {
    WinTempDir dir("排除");
    WriteWinFile(dir / "a.jpg", "a");
    WriteWinFile(dir / "out.uif", "an earlier archive");

    FileCollector all(NameMode::NoBaseFolder, true);
    all.Add(dir.Path() + "\\");
    EXPECT_EQ(all.Entries().size(), 2u);

    // Named another way (forward slashes), it is still the same file.
    FileCollector excluding(NameMode::NoBaseFolder, true);
    std::string other = dir / "out.uif";
    std::replace(other.begin(), other.end(), '\\', '/');
    excluding.ExcludeFile(other);
    excluding.Add(dir.Path() + "\\");
    EXPECT_EQ(Stored(excluding), std::vector<std::string>{"a.jpg"});

    FileCollector missing(NameMode::NoBaseFolder, true);
    // Excluding a file that does not exist must leave out nothing, so both files are still
    // collected.
    missing.ExcludeFile(dir / "none.uif");
    missing.Add(dir.Path() + "\\");
    EXPECT_EQ(missing.Entries().size(), 2u);
}

TEST(WindowsTools, TempArchiveCommitsWholeOrLeavesNothing) {
    WinTempDir dir("归档");
    const std::string target = dir / "考生照片.uif";
    std::string bytes;
    // The product alone repeats every 256 bytes; adding i >> 12 changes the pattern from one
    // 4096-byte block to the next, so a block written in the wrong place would show.
    for (int i = 0; i < 3 * 1048576 + 17; ++i) bytes += static_cast<char>(i * 31 + (i >> 12));
    {
        TempArchiveFile file;
        ASSERT_TRUE(file.Create(target)) << file.ErrorText();
        EXPECT_EQ(file.TempPath().rfind(dir / ".rar", 0), 0u) << file.TempPath();
        // The pieces are uneven on purpose of coverage: 100 bytes, then 2 MiB, then the remaining
        // 1048493, so large writes do not start at a round offset.
        ASSERT_TRUE(file.Write(bytes.data(), 100));
        ASSERT_TRUE(file.Write(bytes.data() + 100, 2 * 1048576));
        ASSERT_TRUE(file.Write(bytes.data() + 100 + 2 * 1048576, bytes.size() - 100 - 2 * 1048576));
        // Both patches go over bytes already written, one near the start and one over the last
        // three, so the length must not change.
        ASSERT_TRUE(file.WriteAt(10, "patched", 7));
        ASSERT_TRUE(file.WriteAt(bytes.size() - 3, "end", 3));
        ASSERT_TRUE(file.Commit()) << file.ErrorText();
    }
    std::string expected = bytes;
    expected.replace(10, 7, "patched");
    expected.replace(bytes.size() - 3, 3, "end");
    EXPECT_EQ(ReadWinFile(target), expected);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"考生照片.uif"});

    // A second archive replaces the first only when committed.
    {
        TempArchiveFile file;
        ASSERT_TRUE(file.Create(target));
        // The block ends without Commit, so the destructor must remove the temporary file and
        // leave the earlier archive as it was.
        ASSERT_TRUE(file.Write("new", 3));
    }
    EXPECT_EQ(ReadWinFile(target), expected);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"考生照片.uif"});
    {
        TempArchiveFile file;
        ASSERT_TRUE(file.Create(target));
        ASSERT_TRUE(file.Write("new", 3));
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadWinFile(target), "new");
}

TEST(WindowsTools, TempArchiveIsHiddenAndTemporaryUntilCommittedAsAPlainFile) {
    WinTempDir dir("属性");
    const std::string target = dir / "考生照片.uif";
    TempArchiveFile file;
    ASSERT_TRUE(file.Create(target)) << file.ErrorText();
    ASSERT_TRUE(file.Write("RAR archive bytes", 17));
    const DWORD during = GetFileAttributesW(WidePath(file.TempPath()).c_str());
    ASSERT_NE(during, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(during & FILE_ATTRIBUTE_HIDDEN) << during;
    // wine keeps the hidden attribute but not the temporary one; Windows keeps both.
    const std::string probe = dir / "probe";
    // The probe is created with the temporary attribute and read back, which tells whether this
    // system keeps it at all.
    const HANDLE made = CreateFileW(WidePath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    const bool keepsTemporary =
        (GetFileAttributesW(WidePath(probe).c_str()) & FILE_ATTRIBUTE_TEMPORARY) != 0;
    DeleteFileW(WidePath(probe).c_str());
    if (keepsTemporary) {
        EXPECT_TRUE(during & FILE_ATTRIBUTE_TEMPORARY) << during;
    }
    ASSERT_TRUE(file.Commit()) << file.ErrorText();
    const DWORD after = GetFileAttributesW(WidePath(target).c_str());
    ASSERT_NE(after, INVALID_FILE_ATTRIBUTES);
    // Neither attribute may pass to the final name; a hidden archive would be missing from an
    // ordinary folder view.
    EXPECT_FALSE(after & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY)) << after;
    EXPECT_EQ(ReadWinFile(target), "RAR archive bytes");
}

// A scanner opens a fresh archive as soon as it is closed, without sharing deletion.
TEST(WindowsTools, TempArchiveWaitsForAScannerHoldingItBeforeTheFinalRename) {
    WinTempDir dir("扫描");
    const std::string target = dir / "考生照片.uif";
    // The first budget is far longer than the 300 ms for which the handle is held, so the rename
    // gets through. In the second case nobody lets go during Commit, so the budget has to run out.
    const struct {
        const char* Name;
        std::chrono::milliseconds Budget;
        bool Commits;
    } cases[] = {
        {"released while the rename waits", std::chrono::milliseconds(20000), true},
        {"held beyond the wait", std::chrono::milliseconds(300), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetSharingRetryBudget(c.Budget);
        TempArchiveFile file;
        ASSERT_TRUE(file.Create(target)) << file.ErrorText();
        ASSERT_TRUE(file.Write("RAR", 3));
        HANDLE scanner = INVALID_HANDLE_VALUE;
        std::thread closer;
        // The hook runs inside Commit, before the rename. A handle opened here without
        // FILE_SHARE_DELETE makes Windows deny the rename for as long as it stays open.
        file.SetBeforeRename([&](const std::string& temp) {
            scanner =
                CreateFileW(WidePath(temp).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
            if (c.Commits)
                closer = std::thread([scanner] {
                    Sleep(300);
                    CloseHandle(scanner);
                });
        });
        const bool committed = file.Commit();
        // Shows that the hook ran and its open succeeded; otherwise the case would pass without
        // any conflict.
        ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
        // The thread must be joined before its object goes out of scope, since destroying a
        // joinable std::thread ends the process.
        if (closer.joinable()) closer.join();
        // Closed only after Commit has given up, and before the end of this round destroys the
        // archive, which can then delete its temporary file.
        if (!c.Commits) CloseHandle(scanner);
        EXPECT_EQ(committed, c.Commits) << file.ErrorText();
        if (c.Commits) {
            EXPECT_EQ(ReadWinFile(target), "RAR");
        } else {
            EXPECT_EQ(file.ErrorText(),
                      "Cannot create " + target + ": " + TempArchiveFile::HeldByAnotherProgram);
        }
    }
    // The budget is not tied to an object, so the 300 ms of the last case would otherwise stay in
    // force for whatever runs next.
    SetSharingRetryBudget(std::chrono::milliseconds(10000));
    // The held temporary file went when its archive was given up.
    EXPECT_EQ(Names(dir), std::vector<std::string>{"考生照片.uif"});
}

TEST(WindowsTools, TempArchiveReportsAFullDiskAndAFolderInTheWay) {
    WinTempDir dir;
    TempArchiveFile file;
    // Stands in for a full disk: a block of 2 MiB goes far beyond this limit, so Write has to fail
    // with the same kind of message.
    file.SetSpaceLimit(1000);
    ASSERT_TRUE(file.Create(dir / "full.uif"));
    const std::string block(2 * 1048576, 'x');
    EXPECT_FALSE(file.Write(block.data(), block.size()));
    EXPECT_NE(file.ErrorText().find("Write error in"), std::string::npos) << file.ErrorText();
    EXPECT_NE(file.ErrorText().find("No space"), std::string::npos) << file.ErrorText();
    // Discard has to remove the partial file at once, while the object is still alive.
    file.Discard();
    EXPECT_TRUE(Names(dir).empty());

    MakeWinDirectory(dir / "folder.uif");
    TempArchiveFile blocked;
    // A folder that holds the target name is reported by Create already, before archive bytes are
    // written.
    EXPECT_FALSE(blocked.Create(dir / "folder.uif"));
    EXPECT_EQ(blocked.ErrorText().rfind("Cannot create", 0), 0u) << blocked.ErrorText();
}

TEST(WindowsTools, ArchiveInputReadsChineseNamedFilesAndRefusesFolders) {
    WinTempDir dir("输入");
    WriteWinFile(dir / "档案.uif", std::string(5000, 'r'));
    FileInput input;
    ASSERT_TRUE(input.Open(dir / "档案.uif"));
    EXPECT_EQ(input.Remaining(), 5000u);
    char head[10];
    EXPECT_TRUE(input.ReadExact(head, sizeof head));
    EXPECT_TRUE(input.Skip(4000));
    // 5000 bytes less the 10 read and the 4000 skipped leave 990; once those are read, even a
    // single byte more must fail.
    EXPECT_EQ(input.Remaining(), 990u);
    std::string rest(990, '\0');
    EXPECT_TRUE(input.ReadExact(rest.data(), rest.size()));
    EXPECT_FALSE(input.ReadExact(head, 1));

    MakeWinDirectory(dir / "folder.uif");
    FileInput folder;
    EXPECT_FALSE(folder.Open(dir / "folder.uif"));
    EXPECT_EQ(folder.ErrorText(), "is a directory");
    // Positional reads leave the reading position alone.
    FileInput positional;
    WriteWinFile(dir / "位置.uif", "0123456789");
    ASSERT_TRUE(positional.Open(dir / "位置.uif", 4));
    char two[2];
    std::string error;
    EXPECT_TRUE(positional.ReadAt(7, two, 2, error));
    EXPECT_EQ(std::string(two, 2), "78");
    // Offset 9 holds the last of ten bytes, so a read of two runs past the end. It returns false
    // with an empty error, which sets it apart from a read that the system refused.
    EXPECT_FALSE(positional.ReadAt(9, two, 2, error));
    EXPECT_TRUE(error.empty());
    // Reading starts at offset 0 despite the two positional reads, and only this call moves the
    // position to 2.
    EXPECT_TRUE(positional.ReadExact(two, 2));
    EXPECT_EQ(std::string(two, 2), "01");
    EXPECT_EQ(positional.Position(), 2u);

    FileInput missing;
    EXPECT_FALSE(missing.Open(dir / "missing.uif"));
    EXPECT_FALSE(missing.ErrorText().empty());
}

}  // namespace
}  // namespace qolt
