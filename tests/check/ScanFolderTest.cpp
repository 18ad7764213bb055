// The folder scan's cases that hold on every platform; ScanFolderPosixTest.cpp
// has those with links, FIFOs, inode numbers and the kernel's count of opens.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "JpegFixtures.h"
#include "TempDir.h"
#include "check/MemoryReportView.h"
#include "check/ScanFolder.h"
#include "check/WriteReport.h"
#include "platform/Path.h"

namespace qolt {
namespace {

using test::MakeJpeg;
using test::TempDir;
using test::WriteFile;

// A path as the scan takes it: UTF-8 on every platform.
std::string FolderText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::u16string Utf16Number(int n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

TEST(ScanFolder, NothingToClassifyLeavesTheSessionEmpty) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "only-subfolders" / "a");
    std::filesystem::create_directories(dir.Path() / "empty");
    WriteFile(dir.Path() / "only-subfolders" / "a" / "deep.png", "x");
    for (const std::string& folder :
         {dir.Str() + "empty", dir.Str() + "only-subfolders", dir.Str() + "does-not-exist"}) {
        CheckSession s;
        EXPECT_EQ(ScanFolder(s, folder), folder + PathDelim);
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
        WriteFile(dir.File(name), "index");
    WriteFile(dir.Path() / "1.jpg", MakeJpeg({390, 567}));

    CheckSession s;
    ScanFolder(s, dir.Str());
    EXPECT_EQ(s.FailCount, 0);
    EXPECT_EQ(s.PassCount, 1);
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
        const std::u8string utf8 = e.path().filename().u8string();
        const std::string name(utf8.begin(), utf8.end());
        const std::string line = std::to_string(++n) + ") " + name;
        expected +=
            u"\r\n" + std::u16string(line.begin(), line.end()) + u"   文件必须为JPG、JPEG类型";
    }
    EXPECT_EQ(s.FailText, expected);
}

TEST(ScanFolderCancel, StopsBetweenFilesWithCountsThatAddUp) {
    TempDir dir;
    const std::filesystem::path folder = dir.Path() / "photos";
    std::filesystem::create_directory(folder);
    const std::string good = MakeJpeg({390, 567});
    for (int i = 0; i < 400; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%03d.%s", i, i % 5 == 0 ? "png" : "jpg");
        WriteFile(folder / name, i % 7 == 0 ? MakeJpeg({480, 640}) : good);
    }
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        CancelFlag cancel;
        std::atomic<int> reads{0}, readsAfterRequest{0};
        RunProgress last;
        ScanOptions options;
        options.Workers = workers;
        options.Control.Cancel = &cancel;
        options.Control.Progress = [&](const RunProgress& p) { last = p; };
        options.BeforeRead = [&](std::string_view name) {
            (void)name;
            if (cancel.IsRequested()) ++readsAfterRequest;
            if (++reads == 50) cancel.Request();
        };
        CheckSession s;
        const ScanResult r = ScanFolder(s, FolderText(folder), options);
        EXPECT_TRUE(r.Listed);
        EXPECT_TRUE(r.Cancelled);
        const int classified = s.FailCount + s.WarnCount + s.PassCount;
        // One thread reads only what it classifies; a pool reads ahead, so
        // the request may come while the first file is still being applied.
        EXPECT_GE(classified, workers == 1 ? 50 : 1);
        EXPECT_LT(classified, 400);
        EXPECT_EQ(static_cast<uint64_t>(classified), last.FilesDone);
        EXPECT_EQ(last.FilesTotal, 400u);
        // Every count has its entries, numbered without a gap.
        if (s.FailCount > 0) {
            EXPECT_NE(s.FailText.find(u"\r\n" + Utf16Number(s.FailCount) + u") "),
                      std::u16string::npos);
        }
        EXPECT_EQ(s.FailText.find(u"\r\n" + Utf16Number(s.FailCount + 1) + u") "),
                  std::u16string::npos);
        EXPECT_EQ(s.WarnText.find(u"\r\n" + Utf16Number(s.WarnCount + 1) + u") "),
                  std::u16string::npos);
        // Work in hand when the request came may finish; no more is handed out.
        EXPECT_LT(readsAfterRequest.load(), 400 - classified);
        if (workers == 1) {
            EXPECT_EQ(readsAfterRequest.load(), 0);
        }
    }

    CancelFlag early;
    early.Request();
    ScanOptions options;
    options.Control.Cancel = &early;
    int reads = 0;
    options.Workers = 1;
    options.BeforeRead = [&](std::string_view) { ++reads; };
    CheckSession s;
    const ScanResult r = ScanFolder(s, FolderText(folder), options);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(s.FailCount + s.WarnCount + s.PassCount, 0);
    EXPECT_EQ(reads, 0);
}

TEST(ScanFolderWorkers, PoolSizeComesFromTheCoresAndIsBounded) {
    TempDir dir;
    for (int i = 0; i < 100; ++i) WriteFile(dir.Path() / (std::to_string(i) + ".jpg"), "x");
    auto used = [&](unsigned workers) {
        CheckSession s;
        ScanOptions options;
        options.Workers = workers;
        return ScanFolder(s, dir.Str(), options).Workers;
    };
    const unsigned automatic = used(0);
    EXPECT_GE(automatic, 1u);
    EXPECT_LE(automatic, 8u);
    EXPECT_LE(automatic, 4 * std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(used(1), 1u);
    EXPECT_EQ(used(5), 5u);
    EXPECT_EQ(used(1000), 64u);

    TempDir one;
    WriteFile(one.Path() / "only.jpg", MakeJpeg({}));
    CheckSession s;
    ScanOptions options;
    options.Workers = 16;
    EXPECT_EQ(ScanFolder(s, one.Str(), options).Workers, 1u);
    EXPECT_EQ(s.PassCount, 1);
}

}  // namespace
}  // namespace qolt
