// The check's folder scan on Windows: FindFirstFileW listing, one
// CreateFileW per photo shared with readers only, and the snapshot's
// identities from GetFileInformationByHandle.
#include <windows.h>

#include <gtest/gtest.h>
#include <io.h>

#include <algorithm>
#include <string>
#include <vector>

#include "JpegFixtures.h"
#include "WinTempDir.h"
#include "check/FolderSnapshot.h"
#include "check/ScanFolder.h"
#include "platform/DirectoryListing.h"
#include "platform/Files.h"
#include "platform/NameOrder.h"
#include "platform/Text.h"
#include "platform/WidePath_win.h"
#include "run-model/ReportBlocks.h"

namespace qolt {
namespace {

using test::MakeJpeg;
using test::MakeWinDirectory;
using test::WinTempDir;
using test::WriteWinFile;

// Names in the order the folder listing gives them, which need not be the order of ListsBefore.
// Tests compare with it directly or sort it first, depending on which order they expect.
std::vector<std::string> ListedOrder(const std::string& folder) {
    return test::WinListedNames(folder);
}

// A folder with one entry for each outcome: the 390 x 567 photo passes, the 480 x 640 one draws a
// warning, and the text file fails. The subfolder is counted in none of the three, though it does
// appear in the snapshot. The tests' expected counts depend on exactly these entries.
class WindowsScan : public testing::Test {
  protected:
    WindowsScan() : Dir("检查"), Folder(Dir / "考生照片 2025") {
        MakeWinDirectory(Folder);
        WriteWinFile(Folder + "\\张三.jpg", MakeJpeg({390, 567}));
        // The upper-case extension is deliberate: the file must still be taken as a photo and end
        // up among the warnings, not the failures.
        WriteWinFile(Folder + "\\李四.JPG", MakeJpeg({480, 640}));
        WriteWinFile(Folder + "\\说明.txt", "not a photo");
        MakeWinDirectory(Folder + "\\子目录");
    }
    // Must stay declared before Folder, whose initial value is built from it.
    WinTempDir Dir;
    std::string Folder;
};

TEST_F(WindowsScan, ChecksAChineseFolderInListingOrderWithSeveralReaders) {
    // One reader and several must give the same counts, the same texts and the same snapshot.
    for (const unsigned workers : {1u, 3u}) {
        CheckSession session;
        ScanOptions options;
        options.Workers = workers;
        const ScanResult result = ScanFolder(session, Folder, options);
        EXPECT_TRUE(result.Listed);
        EXPECT_FALSE(result.Cancelled);
        // The scan hands the folder back with a trailing backslash, which was not in the path it
        // was given.
        EXPECT_EQ(result.Folder, Folder + "\\");
        EXPECT_EQ(session.PassCount, 1) << workers;
        EXPECT_EQ(session.WarnCount, 1) << workers;
        EXPECT_EQ(session.FailCount, 1) << workers;
        EXPECT_NE(BlockText(session, CheckVerdict::Warned).find("李四.JPG"), std::string::npos);
        EXPECT_NE(BlockText(session, CheckVerdict::Failed).find("说明.txt"), std::string::npos);
        // The snapshot holds every entry the listing gave, in name order.
        std::vector<std::string> seen;
        for (const SnapshotEntry& e : result.Snapshot.Entries) seen.push_back(e.Name);
        std::vector<std::string> listed = ListedOrder(Folder);
        // The snapshot is kept in name order, so the listing is sorted by the same rule before the
        // two are compared.
        std::sort(listed.begin(), listed.end(),
                  [](const std::string& x, const std::string& y) { return ListsBefore(x, y); });
        EXPECT_EQ(seen, listed);
    }
}

TEST_F(WindowsScan, SnapshotIdentitiesComeFromTheVolumeAndFileIndex) {
    const auto before = SnapshotFolder(Folder);
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->Folder.IsDirectory);
    EXPECT_NE(before->Folder.Inode, 0u);
    // The three files and the subfolder; the entries . and .. are left out.
    ASSERT_EQ(before->Entries.size(), 4u);
    for (const SnapshotEntry& e : before->Entries) {
        EXPECT_NE(e.Identity.Inode, 0u) << e.Name;
        // All entries lie on the folder's own volume, so their device must match its device.
        EXPECT_EQ(e.Identity.Device, before->Folder.Device) << e.Name;
        EXPECT_EQ(e.Identity.IsDirectory, e.Name == "子目录") << e.Name;
    }
    const auto again = SnapshotFolder(Folder);
    ASSERT_TRUE(again);
    // Two snapshots of an untouched folder must be equal, otherwise the differences found below
    // would prove nothing.
    EXPECT_TRUE(SameFolderContents(*before, *again));

    // Replaced by another file of the same size: another file index.
    const std::string photo = Folder + "\\张三.jpg";
    // The same picture as before, so neither size nor content can give the replacement away.
    const std::string bytes = MakeJpeg({390, 567});
    ASSERT_TRUE(DeleteFileW(ToWide(photo).c_str()));
    WriteWinFile(photo, bytes);
    const auto swapped = SnapshotFolder(Folder);
    ASSERT_TRUE(swapped);
    EXPECT_FALSE(SameFolderContents(*before, *swapped));

    WriteWinFile(Folder + "\\王五.jpg", bytes);
    const auto grown = SnapshotFolder(Folder);
    ASSERT_TRUE(grown);
    // Compared with the snapshot taken after the swap, so that the added file is the only
    // difference.
    EXPECT_FALSE(SameFolderContents(*swapped, *grown));
    EXPECT_FALSE(SnapshotFolder(Folder + "\\张三.jpg"));  // a file is no folder
}

TEST_F(WindowsScan, APhotoOpenForTheCheckSharesWithReadersOnly) {
    const OwnedFd dir = OpenDirectory(Folder);
    ASSERT_TRUE(dir.IsOpen());
    // The handle has to stay open until the end of the test, since its share mode is what blocks
    // the writer and the deletion below.
    auto opened = OpenRegularFileAt(dir.Get(), "张三.jpg", false);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Status.Kind, FileKind::Regular);
    const std::wstring photo = ToWide(Folder + "\\张三.jpg");
    // This open shares everything itself, so a refusal could come only from the share mode of the
    // handle already open. Reading is allowed there, so it succeeds.
    const HANDLE reader = CreateFileW(photo.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    const HANDLE writer = CreateFileW(photo.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    // The error code shows that the open handle stopped the writer, and not, for example, missing
    // rights.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    // Deleting needs an open with delete access, which a handle shared for reading alone doesn't
    // permit.
    EXPECT_FALSE(DeleteFileW(photo.c_str()));
    // Neither can the folder be renamed away while the scan holds it.
    EXPECT_FALSE(MoveFileExW(ToWide(Folder).c_str(), ToWide(Dir / "别处").c_str(), 0));

    // Folders and missing names are no photos.
    EXPECT_FALSE(OpenRegularFileAt(dir.Get(), "子目录", false));
    EXPECT_FALSE(OpenRegularFileAt(dir.Get(), "无.jpg", true));
    EXPECT_FALSE(OpenDirectory(Folder + "\\张三.jpg").IsOpen());
}

TEST_F(WindowsScan, APhotoSomeoneIsWritingCannotBeOpenedForTheCheck) {
    // Share mode 0 shuts out every other open, as a program does that is still writing the photo.
    const HANDLE busy = CreateFileW(ToWide(Folder + "\\张三.jpg").c_str(), GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    const OwnedFd dir = OpenDirectory(Folder);
    EXPECT_FALSE(OpenRegularFileAt(dir.Get(), "张三.jpg", false));
    CheckSession session;
    ScanOptions options;
    options.Workers = 1;
    EXPECT_TRUE(ScanFolder(session, Folder, options).Listed);
    // The photo that would have passed now fails along with the text file, which makes two
    // failures. One unreadable photo must not stop the scan, so the folder still counts as listed.
    EXPECT_EQ(session.PassCount, 0);
    EXPECT_EQ(session.FailCount, 2);
    // Closed before the fixture goes away, because an open file that isn't shared for deletion
    // can't be removed with its folder.
    CloseHandle(busy);
}

TEST_F(WindowsScan, TheListingNamesEveryEntryWithItsKind) {
    const OwnedFd dir = OpenDirectory(Folder);
    ASSERT_TRUE(dir.IsOpen());
    std::vector<std::string> names;
    std::vector<FileKind> kinds;
    ASSERT_TRUE(ForEachEntry(dir.Get(), [&](const char* name, FileKind kind) {
        names.push_back(name);
        kinds.push_back(kind);
    }));
    // Unlike the snapshot, the raw listing does report . and .., and here they come first.
    std::vector<std::string> expected = {".", ".."};
    for (const std::string& n : ListedOrder(Folder)) expected.push_back(n);
    // Compared unsorted: the entries must arrive in the order the system lists them.
    EXPECT_EQ(names, expected);
    for (size_t i = 0; i < names.size(); ++i) {
        const bool folder = names[i] == "." || names[i] == ".." || names[i] == "子目录";
        EXPECT_EQ(kinds[i], folder ? FileKind::Directory : FileKind::Regular) << names[i];
    }
}

// Windows' old limit is 260 UTF-16 units for a path (248 for a folder).
TEST(WindowsLongPath, AFolderBeyondMaxPathIsListedAndItsPhotosChecked) {
    WinTempDir dir("长路径");
    std::string folder = dir.Path();
    const std::string part = "考生照片文件夹-" + std::string(40, 'x');
    // Counts UTF-16 units, as the Windows limit does, not UTF-8 bytes. Each round adds a backslash
    // and 48 units, so a start of 60 grows to 109, 158, 207, 256 and then 305, the first length
    // above 280. Each single name stays far below the limit for one name.
    while (ToWide(folder).size() <= MAX_PATH + 20) {
        folder += "\\" + part;
        // Called at every level, so the parent of each new folder already exists.
        MakeWinDirectory(folder);
    }
    WriteWinFile(folder + "\\张三.jpg", MakeJpeg({390, 567}));
    WriteWinFile(folder + "\\李四.jpg", MakeJpeg({480, 640}));
    WriteWinFile(folder + "\\说明.txt", "x");
    for (const unsigned workers : {1u, 2u}) {
        CheckSession session;
        ScanOptions options;
        options.Workers = workers;
        const ScanResult result = ScanFolder(session, folder, options);
        EXPECT_TRUE(result.Listed) << workers;
        // The path comes back as it was given plus the backslash, with no long-path prefix in
        // front.
        EXPECT_EQ(result.Folder, folder + "\\");
        EXPECT_EQ(session.PassCount, 1) << workers;
        EXPECT_EQ(session.WarnCount, 1) << workers;
        EXPECT_EQ(session.FailCount, 1) << workers;
        // This folder has no subfolder, so the snapshot holds just the three files.
        EXPECT_EQ(result.Snapshot.Entries.size(), 3u) << workers;
    }
}

}  // namespace
}  // namespace qolt
