// The folder scan's cases that hold on every platform; ScanFolderPosixTest.cpp
// has those with links, FIFOs, inode numbers and the kernel's count of opens.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "JpegFixtures.h"
#include "TempDir.h"
#include "check/ScanFolder.h"
#include "platform/NameOrder.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "run-model/MemoryReportView.h"
#include "run-model/ReportBlocks.h"
#include "run-model/WriteReport.h"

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
        EXPECT_TRUE(s.Entries.empty());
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

// Names whose order by bytes, by code points, or as a file system lists them
// differs from NTFS's: case does not count, and UTF-16 code units compare one
// by one (a character beyond the BMP, as a surrogate pair, comes before U+FF21).
TEST(ScanFolder, EntriesAreNumberedInNameOrder) {
    const std::vector<std::string> inNameOrder = {
        "1.png",
        "10.png",
        "2.png",
        "a.txt",
        "B.txt",
        "c.gif",
        "Zeta.txt",
        "_x.txt",
        "äb.txt",
        "Äpfel.txt",
        "Ψ.txt",
        "ωmega.txt",
        "备注.txt",
        "考生0003.png",
        "考生0006.txt",
        "考生0008.txt",
        "\xF0\xA0\x80\x80.txt",
        "\xEF\xBC\xA1.txt",
        "\xEF\xBD\x82.txt",
    };
    TempDir dir;
    // Made in reverse, so that a listing in creation order is not name order either.
    for (auto name = inNameOrder.rbegin(); name != inNameOrder.rend(); ++name)
        WriteFile(dir.File(*name), "x");
    for (unsigned workers : {1u, 4u}) {
        CheckSession s;
        ScanOptions options;
        options.Workers = workers;
        const ScanResult result = ScanFolder(s, dir.Str(), options);
        ASSERT_EQ(s.FailCount, static_cast<int32_t>(inNameOrder.size()));

        std::string expected = "检查不通过：";
        int n = 0;
        for (const std::string& name : inNameOrder)
            expected += "\r\n" + std::to_string(++n) + ") " + name + "   文件必须为JPG、JPEG类型";
        EXPECT_EQ(BlockText(s, CheckVerdict::Failed), expected) << workers << " workers";
        // The snapshot the pack step confirms holds them in the same order.
        std::vector<std::string> seen;
        for (const SnapshotEntry& entry : result.Snapshot.Entries) seen.push_back(entry.Name);
        EXPECT_EQ(seen, inNameOrder);
    }
}

TEST(NameOrder, UpperCaseOfEachUnitAsNtfsComparesNames) {
    const std::vector<std::pair<char16_t, char16_t>> cases = {
        {u'a', u'A'},
        {u'z', u'Z'},
        {u'A', u'A'},
        {u'_', u'_'},
        {u'\u00E4', u'\u00C4'},
        {u'\u00FF', u'\u0178'},
        {u'\u00DF', u'\u00DF'},  // ß has no one-unit capital
        {u'\u03C9', u'\u03A9'},
        {u'\u0436', u'\u0416'},
        {u'\u0101', u'\u0100'},
        {u'\u0100', u'\u0100'},
        {u'\uFF41', u'\uFF21'},
        {u'\u8003', u'\u8003'},
        {char16_t{0xD840}, char16_t{0xD840}},
        {u'\u0131', u'I'},
    };
    for (const auto& [unit, upper] : cases)
        EXPECT_EQ(static_cast<unsigned>(UpcaseUnit(unit)), static_cast<unsigned>(upper))
            << static_cast<unsigned>(unit);
    EXPECT_TRUE(ListsBefore("a.txt", "B.txt"));
    EXPECT_FALSE(ListsBefore("B.txt", "a.txt"));
    // Equal but for case: by bytes, so that the order is total.
    EXPECT_TRUE(ListsBefore("A.txt", "a.txt"));
    EXPECT_FALSE(ListsBefore("a.txt", "A.txt"));
    EXPECT_FALSE(ListsBefore("a.txt", "a.txt"));
    EXPECT_TRUE(ListsBefore("ab", "abc"));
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
        // One thread reads only what it classifies; a pool reads ahead, from
        // while the folder is still listed, so the request may come before the
        // first file is classified, or even counted.
        EXPECT_GE(classified, workers == 1 ? 50 : 0);
        EXPECT_LT(classified, 400);
        EXPECT_EQ(static_cast<uint64_t>(classified), last.FilesDone);
        if (workers == 1 || classified > 0) {
            EXPECT_EQ(last.FilesTotal, 400u);
        }
        // Every count has its entries, numbered without a gap.
        const std::string failures = BlockText(s, CheckVerdict::Failed);
        const std::string warnings = BlockText(s, CheckVerdict::Warned);
        if (s.FailCount > 0) {
            EXPECT_NE(failures.find("\r\n" + std::to_string(s.FailCount) + ") "),
                      std::string::npos);
        }
        EXPECT_EQ(failures.find("\r\n" + std::to_string(s.FailCount + 1) + ") "),
                  std::string::npos);
        EXPECT_EQ(warnings.find("\r\n" + std::to_string(s.WarnCount + 1) + ") "),
                  std::string::npos);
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
