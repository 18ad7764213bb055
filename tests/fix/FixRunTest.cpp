/*
 * Follows a run of the fixer as a whole: its progress reports, cancelling at different moments,
 * several workers at once, and the text that sums the result up. The run tests share a folder of
 * twelve photos that all need fixing, so the number of reports and copies is known beforehand.
 * Cancelling is done from inside the progress callback, which ties it to an exact count of
 * finished photos and not to timing. The summary test builds its result by hand and touches no
 * files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "FixFolderFixture.h"
#include "JpegFixtures.h"
#include "PhotoFixtures.h"
#include "fix/FixPhotos.h"
#include "fix/FixSummary.h"

namespace qolt {
namespace {

// Keeps the total size of the photos beside the folder, so that the progress reports can be held
// against it.
class FixRunTest : public ::testing::Test {
  protected:
    // All too wide for the band, so each one is cut.
    void SetUp() override {
        // Widths run from 480 to 590 at a height of 640, so no two photos are alike and a mix-up
        // between workers would show. Every third one, from photo0 on, is progressive.
        for (int i = 0; i < 12; ++i) {
            const std::string bytes = qolt::test::MakeJpeg(
                {.Width = 480 + 10 * i, .Height = 640, .Progressive = i % 3 == 0});
            Folder.Add("photo" + std::to_string(i) + ".jpg", bytes);
            TotalBytes += bytes.size();
        }
    }

    test::PhotoFolder Folder;
    uint64_t TotalBytes = 0;
};

TEST_F(FixRunTest, ReportsEveryPhotoInOrderWithFilesAndBytes) {
    std::mutex mutex;
    // Thirteen reports are expected: one at the start with no file done, then one after each
    // photo. Entry i must therefore say that i files are done.
    std::vector<RunProgress> seen;
    FixRequest request;
    request.Folder = Folder.Path();
    request.Control.Progress = [&](const RunProgress& progress) {
        // The callback may be called from worker threads, and the vector must not grow from two of
        // them at once.
        std::lock_guard lock(mutex);
        seen.push_back(progress);
    };
    const FixResult result = FixPhotos(request);
    ASSERT_EQ(result.Count(FixOutcome::Fixed), 12u);
    ASSERT_EQ(seen.size(), 13u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].Phase, RunPhase::Checking);
        EXPECT_EQ(seen[i].FilesDone, i);
        EXPECT_EQ(seen[i].FilesTotal, 12u);
        EXPECT_EQ(seen[i].BytesTotal, TotalBytes);
        if (i > 0) {
            // Strictly greater, because every photo has some bytes; an equal value would mean that
            // a photo was reported without being counted.
            EXPECT_GT(seen[i].BytesDone, seen[i - 1].BytesDone);
        }
    }
    EXPECT_EQ(seen.back().BytesDone, TotalBytes);
}

TEST_F(FixRunTest, CancelStopsBetweenPhotosAndTakesTheNewFolderAway) {
    const auto before = Folder.Contents();
    CancelFlag cancel;
    size_t reports = 0;
    FixRequest request;
    request.Folder = Folder.Path();
    // With one worker no other photo is under way when the flag is set, which makes the number of
    // reports exact.
    request.Workers = 1;
    request.Control.Cancel = &cancel;
    request.Control.Progress = [&](const RunProgress& progress) {
        ++reports;
        // Set during the report for the third photo. The reports so far are those for 0, 1, 2 and
        // 3 files, hence the four expected below.
        if (progress.FilesDone == 3) cancel.Request();
    };
    const FixResult result = FixPhotos(request);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(result.OutputFolder, "");
    EXPECT_EQ(reports, 4u);  // the start and three photos, then no more
    EXPECT_TRUE(result.Photos.empty());
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "_修正"));
    EXPECT_EQ(Folder.Contents(), before);
    EXPECT_EQ(FixSummaryText(result), "修正已取消，没有留下新文件夹。\n");
}

// By the last report all the work is done, so the request comes too late and the finished folder
// must stay.
TEST_F(FixRunTest, ACancelAfterTheLastPhotoStopsNothing) {
    CancelFlag cancel;
    FixRequest request;
    request.Folder = Folder.Path();
    request.Workers = 4;
    request.Control.Cancel = &cancel;
    request.Control.Progress = [&](const RunProgress& progress) {
        if (progress.FilesDone == progress.FilesTotal) cancel.Request();
    };
    const FixResult result = FixPhotos(request);
    EXPECT_FALSE(result.Cancelled);
    EXPECT_EQ(result.Count(FixOutcome::Fixed), 12u);
    EXPECT_EQ(test::FilesIn(result.OutputFolder).size(), 12u);
}

TEST_F(FixRunTest, ACancelBeforeTheStartWritesNothing) {
    CancelFlag cancel;
    cancel.Request();
    FixRequest request;
    request.Folder = Folder.Path();
    request.Control.Cancel = &cancel;
    const FixResult result = FixPhotos(request);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_TRUE(result.Photos.empty());
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "_修正"));
}

TEST_F(FixRunTest, ManyWorkersWriteExactlyWhatOneWorkerWrites) {
    FixRequest one;
    one.Folder = Folder.Path();
    one.Workers = 1;
    const FixResult alone = FixPhotos(one);
    // Same folder and settings but for the workers. The first run's output still exists, so this
    // one gets a folder of its own and the two can be compared by name and content.
    FixRequest many = one;
    many.Workers = 8;
    const FixResult together = FixPhotos(many);
    ASSERT_NE(alone.OutputFolder, together.OutputFolder);
    EXPECT_EQ(test::FilesIn(alone.OutputFolder), test::FilesIn(together.OutputFolder));
    EXPECT_EQ(test::FilesIn(alone.OutputFolder).size(), 12u);
}

TEST(FixSummary, CountsWhereTheCopiesAreAndWhatCouldNotBeFixed) {
    FixResult result;
    result.OutputFolder = "/photos/照片_修正";
    result.Photos = {
        {"a.jpg", "a.jpg", FixOutcome::Fixed, "", 390, 567, 1000, 100},
        {"b.jpg", "b.jpg", FixOutcome::Copied, "", 390, 567, 1000, 0},
        {"c\x1b.jpg", "c\x1b.jpg", FixOutcome::NotFixed, "不是能识别的图像文件", 0, 0, 0, 0}};
    result.CarriedOver = {"考生证件编号.JPG"};
    EXPECT_EQ(FixCountsText(result), "已修正 1 张，原样复制 1 张，无法修正 1 张。");
    EXPECT_EQ(FixSummaryText(result),
              "已修正 1 张，原样复制 1 张，无法修正 1 张。\n"
              "修正后的相片在：/photos/照片_修正\n"
              "无法修正（未复制到新文件夹）：\n"
              "1) c\x1b.jpg   不是能识别的图像文件\n"
              "另原样复制了 考生证件编号.JPG\n");
    // Stands in for a caller that dresses names up for display. The folder's path and the
    // carried-over name must both go through it.
    const auto shout = [](std::string_view name) {
        return std::string("<").append(name).append(">");
    };
    // The last argument, false, drops the list of photos that could not be fixed; their number
    // stays in the first line.
    EXPECT_EQ(FixSummaryText(result, shout, false),
              "已修正 1 张，原样复制 1 张，无法修正 1 张。\n"
              "修正后的相片在：</photos/照片_修正>\n"
              "另原样复制了 <考生证件编号.JPG>\n");
    // The photos and the folder are still set, yet the error takes the place of the whole summary.
    result.Error = "文件夹中没有相片";
    EXPECT_EQ(FixSummaryText(result), "未修正：文件夹中没有相片\n");
}

}  // namespace
}  // namespace qolt
