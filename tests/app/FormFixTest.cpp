// 修正照片…: offered after a run that found failures or warnings, run on the
// worker with the progress line, its summary, and the check of the new folder.
#include <gtest/gtest.h>

#include <vector>

#include <utility>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "AppTestSupport.h"
#include "JpegFixtures.h"
#include "app/RunProgressLine.h"
#include "app/Unit1.h"
#include "run-model/ReportView.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::MakeJpeg;
using test::WriteFile;

constexpr int WaitMs = 60000;

QAction* MenuAction(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fix that reports one photo done and then waits to be cancelled.
FixResult WaitsForCancel(const FixRequest& request) {
    RunProgress progress;
    progress.FilesDone = 1;
    progress.FilesTotal = 5;
    request.Control.Report(progress);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!request.Control.Cancelled() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    FixResult result;
    result.Folder = request.Folder;
    result.Listed = true;
    result.Cancelled = request.Control.Cancelled();
    return result;
}

class FormFix : public test::FormOverFolder {
  protected:
    // Four photos the fix can correct or copy, and one it cannot read.
    void WriteBadPhotos() {
        WriteFile(folder / "宽.jpg", MakeJpeg({480, 640}));
        WriteFile(folder / "高.jpg", MakeJpeg({390, 700}));
        WriteFile(folder / "大.jpg", test::PadToSize(MakeJpeg({390, 567}), 2097152));
        WriteFile(folder / "坏.jpg", "no photo in here");
        WriteFile(folder / "好.jpg", MakeJpeg({390, 567}));
    }
    const fs::path fixed = photos.Path() / "第一批_修正";
};

TEST_F(FormFix, YesToTheOfferFixesShowsTheSummaryAndYesAgainChecksTheNewFolderClean) {
    WriteBadPhotos();
    const std::string wideBefore = ReadAll(folder / "宽.jpg");
    question.Answers = {true, false, true};  // fix, keep the original, check the new folder
    Start();
    QSignalSpy fixEnded(form.get(), &TForm1::FixEnded);
    QSignalSpy runEnded(form.get(), &TForm1::RunEnded);

    ASSERT_TRUE(test::RunToTheEnd(*form));
    ASSERT_EQ(question.Questions.size(), 1u);
    EXPECT_TRUE(question.Questions[0].Text.contains(QStringLiteral("有 2 个文件未通过检查")))
        << question.Questions[0].Text.toStdString();
    EXPECT_TRUE(question.Questions[0].Text.contains(QStringLiteral("有 2 个文件比例不符")));
    // The fix runs on the worker under the same progress line, with 取消.
    EXPECT_TRUE(form->IsRunning());
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_FALSE(form->ProgressLine->isHidden());
    EXPECT_TRUE(form->ProgressLine->CancelButton->isEnabled());
    EXPECT_TRUE(form->ProgressLine->Text->text().startsWith(QStringLiteral("正在修正照片")));

    ASSERT_TRUE(fixEnded.wait(WaitMs));
    ASSERT_EQ(question.Questions.size(), 3u);
    EXPECT_TRUE(question.Questions[1].Text.contains(
        QStringLiteral("要用修正后的照片替换原来的照片文件夹吗？原来的文件夹改名为“第一批_原始”")));
    const std::string summary = question.Questions[2].Text.toStdString();
    EXPECT_NE(summary.find("已修正 3 张，原样复制 1 张，无法修正 1 张。"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find(fixed.string()), std::string::npos) << summary;
    EXPECT_NE(summary.find("坏.jpg"), std::string::npos) << summary;
    EXPECT_NE(summary.find("要现在检查并压包"), std::string::npos) << summary;

    // Yes: the new folder is the chosen one and its check runs at once.
    EXPECT_EQ(form->Edit1->text(), QString::fromUtf8(fixed.string()));
    if (runEnded.count() < 2) {
        ASSERT_TRUE(runEnded.wait(WaitMs));
    }
    EXPECT_EQ(form->Session().FailCount, 0);
    EXPECT_EQ(form->Session().WarnCount, 0);
    EXPECT_EQ(form->Session().PassCount, 4);
    EXPECT_NE(form->View().Text().find("压包成功！"), std::string::npos);
    EXPECT_EQ(question.Questions.size(), 3u);  // nothing more to offer after a clean run
    EXPECT_TRUE(box.Boxes.empty());
    EXPECT_TRUE(fs::is_regular_file(photos.Path() / "第一批_修正.uif"));
    EXPECT_FALSE(fs::exists(fixed / "坏.jpg"));
    EXPECT_EQ(ReadAll(folder / "宽.jpg"), wideBefore);  // the original is untouched
}

// The offer comes only when the fix could correct something the report lists:
// judged by what the failing files hold, not by their names.
TEST_F(FormFix, TheOfferComesOnlyWhenSomethingCouldBeCorrected) {
    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Files;
        bool Offered;
    };
    const std::vector<Case> cases = {
        {"text files only", {{"备注.txt", "考号 0001"}, {"名单.txt", "张三"}}, false},
        {"a file that only says it is a photo", {{"坏.jpg", "no photo in here"}}, false},
        {"a PNG", {{"备注.txt", "考号"}, {"张三.png", test::MakePng()}}, true},
        {"a JPEG under another name", {{"照片.txt", MakeJpeg({390, 567})}}, true},
        {"a JPEG too large", {{"大.jpg", test::PadToSize(MakeJpeg({390, 567}), 2097152)}}, true},
        {"a warning", {{"宽.jpg", MakeJpeg({480, 640})}}, true},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
        for (const auto& [name, bytes] : c.Files) WriteFile(folder / name, bytes);
        question.Questions.clear();
        ASSERT_TRUE(test::RunToTheEnd(*form));
        EXPECT_EQ(question.Questions.size(), c.Offered ? 1u : 0u);
        // Asked for, the fix is still there.
        const std::unique_ptr<QMenu> menu = form->ReportMenu();
        EXPECT_NE(MenuAction(*menu, QStringLiteral("修正照片…")), nullptr);
    }
}

// Yes to putting the corrected photos in the original's place: the original is
// kept as 第一批_原始, the corrected photos are 第一批, and its check packs 第一批.uif.
TEST_F(FormFix, TheCorrectedPhotosTakeTheOriginalsPlaceAndPackUnderItsName) {
    WriteBadPhotos();
    const std::string wideBefore = ReadAll(folder / "宽.jpg");
    const fs::path kept = photos.Path() / "第一批_原始";
    question.Answers = {true, true};  // fix, then put in place
    Start();
    QSignalSpy fixEnded(form.get(), &TForm1::FixEnded);
    QSignalSpy runEnded(form.get(), &TForm1::RunEnded);
    ASSERT_TRUE(test::RunToTheEnd(*form));
    ASSERT_TRUE(fixEnded.count() > 0 || fixEnded.wait(WaitMs));
    if (runEnded.count() < 2) {
        ASSERT_TRUE(runEnded.wait(WaitMs));
    }
    EXPECT_EQ(form->Edit1->text(), FolderText());
    EXPECT_EQ(form->Session().FailCount, 0);
    EXPECT_EQ(form->Session().PassCount, 4);
    EXPECT_TRUE(fs::is_regular_file(photos.Path() / "第一批.uif"));
    EXPECT_FALSE(fs::exists(photos.Path() / "第一批_修正.uif"));
    EXPECT_FALSE(fs::exists(fixed));
    // The original, byte for byte, under its new name; the unreadable one stays with it.
    EXPECT_EQ(ReadAll(kept / "宽.jpg"), wideBefore);
    EXPECT_TRUE(fs::exists(kept / "坏.jpg"));
    EXPECT_FALSE(fs::exists(folder / "坏.jpg"));
    EXPECT_NE(ReadAll(folder / "宽.jpg"), wideBefore);
    EXPECT_TRUE(box.Boxes.empty());
}

// A name that is taken stops it with the reason, and nothing moves.
TEST_F(FormFix, ATakenNameIsRefusedAndNothingMoves) {
    WriteBadPhotos();
    const fs::path kept = photos.Path() / "第一批_原始";
    fs::create_directory(kept);
    WriteFile(kept / "旧.txt", "earlier");
    question.Answers = {true, true};
    Start();
    QSignalSpy placed(form.get(), &TForm1::PutInPlaceEnded);
    ASSERT_TRUE(test::RunToTheEnd(*form));
    // On the worker, as the fix was.
    ASSERT_TRUE(placed.count() > 0 || placed.wait(WaitMs));
    ASSERT_EQ(box.Boxes.size(), 1u);
    EXPECT_EQ(box.Boxes[0].Text,
              QStringLiteral("无法替换：") + QString::fromUtf8(kept.string()) +
                  QStringLiteral(" 已存在。原来的文件夹和修正后的文件夹都没有改动。"));
    EXPECT_EQ(ReadAll(kept / "旧.txt"), "earlier");
    EXPECT_TRUE(fs::exists(folder / "坏.jpg"));
    EXPECT_TRUE(fs::is_regular_file(fixed / "宽.jpg"));
    EXPECT_FALSE(fs::exists(photos.Path() / "第一批.uif"));
    EXPECT_FALSE(form->IsRunning());
}

TEST_F(FormFix, TheMenuOffersItAfterTheOfferWasDeclinedAndNoKeepsTheReport) {
    WriteFile(folder / "宽.jpg", MakeJpeg({480, 640}));
    WriteFile(folder / "好.jpg", MakeJpeg({390, 567}));
    Start();
    QSignalSpy fixEnded(form.get(), &TForm1::FixEnded);
    ASSERT_TRUE(test::RunToTheEnd(*form));
    ASSERT_EQ(question.Questions.size(), 1u);  // declined
    ASSERT_FALSE(form->IsRunning());
    const std::string report = form->View().Text();

    const std::unique_ptr<QMenu> menu = form->ReportMenu();
    QAction* fix = MenuAction(*menu, QStringLiteral("修正照片…"));
    ASSERT_NE(fix, nullptr);
    fix->trigger();
    EXPECT_TRUE(form->IsRunning());
    ASSERT_TRUE(fixEnded.wait(WaitMs));
    ASSERT_EQ(question.Questions.size(), 3u);  // the summary's two offers, declined
    EXPECT_TRUE(question.Questions[1].Text.contains(QStringLiteral("已修正 1 张，原样复制 1 张")));
    EXPECT_EQ(form->Edit1->text(), FolderText());
    EXPECT_EQ(form->View().Text(), report);
    EXPECT_TRUE(fs::is_regular_file(fixed / "宽.jpg"));
    EXPECT_TRUE(form->Button2->isEnabled());
}

TEST_F(FormFix, NotOfferedAfterARunThatFoundNothingWrong) {
    WriteFile(folder / "好.jpg", MakeJpeg({390, 567}));
    Start();
    ASSERT_TRUE(test::RunToTheEnd(*form));
    EXPECT_TRUE(question.Questions.empty());
    const std::unique_ptr<QMenu> menu = form->ReportMenu();
    EXPECT_EQ(MenuAction(*menu, QStringLiteral("修正照片…")), nullptr);
    EXPECT_FALSE(form->CanFix());
}

TEST_F(FormFix, CancelStopsTheFixAndLeavesTheReportAsItWas) {
    WriteFile(folder / "宽.jpg", MakeJpeg({480, 640}));
    question.Answers = {true};
    FormSeams seams;
    seams.Fix = WaitsForCancel;
    Start(seams);
    QSignalSpy fixEnded(form.get(), &TForm1::FixEnded);
    ASSERT_TRUE(test::RunToTheEnd(*form));
    const std::string report = form->View().Text();
    ASSERT_TRUE(form->IsRunning());
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            return form->ProgressLine->Text->text() ==
                   QStringLiteral("正在修正照片：1 / 5 个文件，正在估算剩余时间");
        },
        WaitMs));

    QTest::mouseClick(form->ProgressLine->CancelButton, Qt::LeftButton);
    ASSERT_TRUE(fixEnded.wait(WaitMs));
    EXPECT_EQ(question.Questions.size(), 1u);  // no summary to answer
    EXPECT_TRUE(box.Boxes.empty());
    EXPECT_EQ(form->View().Text(), report);
    EXPECT_TRUE(form->ProgressLine->isHidden());
    EXPECT_TRUE(form->CanFix());  // it can be asked for again
}

TEST_F(FormFix, ClosingDuringAFixAsksAboutTheFix) {
    WriteFile(folder / "宽.jpg", MakeJpeg({480, 640}));
    question.Answers = {true, true};  // fix; then yes, cancel it and close
    FormSeams seams;
    seams.Fix = WaitsForCancel;
    Start(seams);
    form->show();
    QSignalSpy fixEnded(form.get(), &TForm1::FixEnded);
    ASSERT_TRUE(test::RunToTheEnd(*form));
    ASSERT_TRUE(form->IsRunning());
    form->close();
    ASSERT_EQ(question.Questions.size(), 2u);
    EXPECT_EQ(question.Questions[1].Text, QStringLiteral("正在修正照片。要取消修正并关闭窗口吗？"));
    ASSERT_TRUE(fixEnded.wait(WaitMs));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(box.Boxes.empty());
}

TEST_F(FormFix, AFixThatLeftNoFolderSaysWhyInTheBox) {
    WriteFile(folder / "宽.jpg", MakeJpeg({480, 640}));
    question.Answers = {true};
    FormSeams seams;
    seams.Fix = [](const FixRequest& request) {
        FixResult result;
        result.Folder = request.Folder;
        result.Error = "无法在所选文件夹旁建立新文件夹";
        return result;
    };
    Start(seams);
    QSignalSpy fixEnded(form.get(), &TForm1::FixEnded);
    ASSERT_TRUE(test::RunToTheEnd(*form));
    ASSERT_TRUE(fixEnded.count() > 0 || fixEnded.wait(WaitMs));
    ASSERT_EQ(box.Boxes.size(), 1u);
    EXPECT_EQ(box.Boxes[0].Text, QStringLiteral("未修正：无法在所选文件夹旁建立新文件夹"));
    EXPECT_EQ(question.Questions.size(), 1u);  // nothing to check
    EXPECT_EQ(form->Edit1->text(), FolderText());
}

}  // namespace
}  // namespace qolt
