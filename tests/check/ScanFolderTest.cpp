#include <gtest/gtest.h>
#include <sys/stat.h>

#include "JpegFixtures.h"
#include "TempDir.h"
#include "check/ScanFolder.h"

namespace qolt {
namespace {

using test::MakeJpeg;
using test::TempDir;
using test::WriteFile;

TEST(WithTrailingSlash, AddsTheDelimiterOnlyWhenMissing) {
    EXPECT_EQ(WithTrailingSlash("/photos/batch"), "/photos/batch/");
    EXPECT_EQ(WithTrailingSlash("/photos/batch/"), "/photos/batch/");
    EXPECT_EQ(WithTrailingSlash("/"), "/");
    EXPECT_TRUE(IsDotEntry("."));
    EXPECT_TRUE(IsDotEntry(".."));
    EXPECT_FALSE(IsDotEntry("..."));
    EXPECT_FALSE(IsDotEntry(".jpg"));
}

TEST(ScanFolder, NothingToClassifyLeavesTheSessionEmpty) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "only-subfolders" / "a");
    std::filesystem::create_directories(dir.Path() / "empty");
    WriteFile(dir.Path() / "only-subfolders" / "a" / "deep.png", "x");
    for (const std::string& folder :
         {dir.Str() + "empty", dir.Str() + "only-subfolders", dir.Str() + "does-not-exist"}) {
        CheckSession s;
        EXPECT_EQ(ScanFolder(s, folder), folder + "/");
        EXPECT_EQ(s.FailCount + s.WarnCount + s.PassCount, 0) << folder;
        EXPECT_TRUE(s.FailText.empty());
        EXPECT_TRUE(s.WarnText.empty());
    }
}

TEST(ScanFolder, SkipsThumbnailCachesAndTheCandidateIndexInAnyCase) {
    TempDir dir;
    for (const char* name : {"Thumbs.db", "THUMBS.DB", "thumbs.db"})
        WriteFile(dir.Path() / name, "cache");
    for (const char* name : {"考生证件编号.JPG", "考生证件编号.jpg", "考生证件编号.Jpg"})
        WriteFile(dir.Path() / name, "index");
    WriteFile(dir.Path() / "1.jpg", MakeJpeg({390, 567}));

    CheckSession s;
    ScanFolder(s, dir.Str());
    EXPECT_EQ(s.FailCount, 0);
    EXPECT_EQ(s.PassCount, 1);
}

TEST(ScanFolder, HiddenFilesAreCandidatesAndSubfoldersAreNotEntered) {
    TempDir dir;
    WriteFile(dir.Path() / ".hidden.txt", "x");
    WriteFile(dir.Path() / ".ok.jpg", MakeJpeg({390, 567}));
    std::filesystem::create_directory(dir.Path() / "sub.jpg");
    WriteFile(dir.Path() / "sub.jpg" / "inner.png", "x");
    std::filesystem::create_directory_symlink(dir.Path() / "sub.jpg",
                                              dir.Path() / "link-to-dir.jpg");

    CheckSession s;
    ScanFolder(s, dir.Str().substr(0, dir.Str().size() - 1));
    EXPECT_EQ(s.FailCount, 1);
    EXPECT_EQ(s.PassCount, 1);
    EXPECT_EQ(s.FailText, u"检查不通过：\r\n1) .hidden.txt   文件必须为JPG、JPEG类型");
}

TEST(ScanFolder, EntriesAreNumberedInListingOrder) {
    TempDir dir;
    for (int i = 0; i < 20; ++i) WriteFile(dir.Path() / (std::to_string(i) + ".png"), "x");
    CheckSession s;
    ScanFolder(s, dir.Str());
    ASSERT_EQ(s.FailCount, 20);

    // The numbering follows the file system's own order, whatever it is.
    std::u16string expected = u"检查不通过：";
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = e.path().filename().string();
        const std::string line = std::to_string(++n) + ") " + name;
        expected +=
            u"\r\n" + std::u16string(line.begin(), line.end()) + u"   文件必须为JPG、JPEG类型";
    }
    EXPECT_EQ(s.FailText, expected);
}

TEST(ScanFolder, LinksAreFollowedAndDanglingOnesFail) {
    TempDir dir;
    WriteFile(dir.Path() / "real.bin", MakeJpeg({390, 567}));
    std::filesystem::create_directory(dir.Path() / "photos");
    std::filesystem::create_symlink(dir.Path() / "real.bin", dir.Path() / "photos" / "ok.jpg");
    std::filesystem::create_symlink(dir.Path() / "gone", dir.Path() / "photos" / "dangling.jpg");
    std::filesystem::create_symlink("loop.jpg", dir.Path() / "photos" / "loop.jpg");

    CheckSession s;
    ScanFolder(s, dir.Str() + "photos");
    EXPECT_EQ(s.PassCount, 1);
    EXPECT_EQ(s.FailCount, 2);
}

}  // namespace
}  // namespace qolt
