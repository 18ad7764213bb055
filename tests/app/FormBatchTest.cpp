// A folder of exam sites in the window: the question, the batch on the worker,
// the summary table, each site's report, 保存报告… and 修正照片… for the failed sites.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "AppTestSupport.h"
#include "JpegFixtures.h"
#include "app/BatchPanel.h"
#include "app/RunProgressLine.h"
#include "app/Unit1.h"
#include "run-front/BatchSummary.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::MakeJpeg;
using test::MakePng;
using test::WriteFile;

// An upper limit: the waits return as soon as their signal or condition comes.
constexpr int WaitMs = 60000;

std::string ReadAll(const fs::path& file) {
    // Binary, so that the report's CR LF line ends reach the test as written.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The cell must hold an item, so callers assert the row count first.
std::string CellText(QTableWidget& table, int row, int column) {
    return table.item(row, column)->text().toStdString();
}

class FormBatchTest : public test::FormOverFolder {
  protected:
    // The sites are made out of name order, so the table's order shows a sort. 第02考点 gets one good
    // and one bad photo, 第01考点 two good ones, 第03考点 none. The parent stands beside the 第一批 folder
    // that Start chooses.
    void SetUp() override {
        FormOverFolder::SetUp();
        fs::create_directories(parent);
        MakeSite("第02考点", 1, true);
        MakeSite("第01考点", 2, false);
        MakeSite("第03考点", 0, false);
    }

    // Adds to a site that exists and removes nothing from it.
    void MakeSite(const std::string& name, int good, bool failing) {
        const fs::path dir = parent / test::Utf8Path(name);
        fs::create_directories(dir);
        for (int i = 0; i < good; ++i) {
            const std::string number = std::to_string(i);
            WriteFile(dir / ("p" + number + ".jpg"), MakeJpeg({}));
        }
        // A PNG under a .jpg name is what fails the check.
        if (failing) WriteFile(dir / "bad.jpg", MakePng());
    }

    // Chooses the parent with 浏览 and answers the question.
    void ChooseParent(bool yes) {
        Start();
        // Both answers are queued before the click, which opens the chooser and then the question;
        // without this one, Otherwise would answer no.
        question.Answers.push_back(yes);
        chooser.Answers.push_back(QString::fromStdString(Utf8(parent)));
        form->Button1->click();
    }

    // Two of the parent's sites, as a file manager drops them.
    QList<QUrl> TwoSites() const {
        // 第02考点 comes first, against the order the table is expected to show.
        return {
            QUrl::fromLocalFile(QString::fromStdString(Utf8(parent / test::Utf8Path("第02考点")))),
            QUrl::fromLocalFile(QString::fromStdString(Utf8(parent / test::Utf8Path("第01考点"))))};
    }

    fs::path parent = photos.Path() / test::Utf8Path("2026年秋季");
};

TEST_F(FormBatchTest, YesRunsEverySiteAndShowsTheSummaryAndEachSitesReport) {
    ChooseParent(true);
    ASSERT_FALSE(question.Questions.empty());
    EXPECT_EQ(question.Questions.back().Text.toStdString(),
              "这个文件夹下有 3 个考点文件夹。要逐个检查并压包吗？");
    // Made after the click, yet in time: the batch is still running, as the next line expects, and
    // the event loop hasn't turned since.
    QSignalSpy ended(form.get(), &TForm1::BatchEnded);
    EXPECT_TRUE(form->IsRunning());
    EXPECT_FALSE(form->Button2->isEnabled());
    ASSERT_TRUE(ended.wait(WaitMs));

    BatchPanel& panel = *form->Sites;
    ASSERT_FALSE(panel.isHidden());
    EXPECT_EQ(panel.Tally->text().toStdString(), "3 个考点：成功 1 个，失败 2 个");
    QTableWidget& table = *panel.Table;
    ASSERT_EQ(table.rowCount(), 3);
    const std::string archive = Utf8(parent / test::Utf8Path("第01考点.uif"));
    // p0.jpg and bad.jpg make 2 photos with 1 failure in 第02考点. 第03考点 has no photo and still
    // counts as failed, which gives the tally's two. Only the packed site names an archive.
    const std::vector<std::vector<std::string>> rows = {
        {"第01考点", "2", "0", "0", "压包成功", archive},
        {"第02考点", "2", "1", "0", "压包失败", ""},
        {"第03考点", "0", "0", "0", "压包失败", ""},
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(CellText(table, row, column), rows[row][column]) << row << "," << column;
    EXPECT_EQ(table.item(0, 4)->foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(table.item(1, 4)->foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(fs::exists(parent / test::Utf8Path("第01考点.uif")));
    EXPECT_FALSE(fs::exists(parent / test::Utf8Path("第02考点.uif")));

    // A row shows its site's report, byte for byte its single run's.
    for (int row = 0; row < 3; ++row) {
        // Moving the current cell makes the panel switch to that site's report.
        table.setCurrentCell(row, 0);
        CheckAndPackRequest single;
        // The trailing slash gives the folder in the form the batch uses for its sites, as
        // FixableFolders shows.
        single.Folder = Utf8(parent / test::Utf8Path(rows[row][0])) + "/";
        single.ProgramDir = program.Str();
        const CheckAndPackResult result = CheckAndPack(single);
        MemoryReportView view;
        WriteReport(result.Session, result.Outcome, view);
        EXPECT_EQ(panel.SiteReportText(), view.Text()) << rows[row][0];
    }

    // 保存报告… writes the summary and every site's report into one file.
    const fs::path saved = photos.Path() / "汇总.txt";
    saver.Answers.push_back(QString::fromStdString(Utf8(saved)));
    form->SaveBatchReport();
    ASSERT_FALSE(saver.Calls.empty());
    // The suggested file lies beside the parent folder and takes its name.
    EXPECT_EQ(saver.Calls.back().Suggested.toStdString(),
              Utf8(photos.Path() / test::Utf8Path("2026年秋季_检查报告.txt")));
    EXPECT_EQ(ReadAll(saved), BatchReportFileText(panel.Batch(), ""));
    EXPECT_NE(ReadAll(saved).find("==== 第02考点 ====\r\n"), std::string::npos);
    // Not into a site's folder, where the next check would count it.
    saver.Answers.push_back(
        QString::fromStdString(Utf8(parent / test::Utf8Path("第02考点") / "r.txt")));
    // One answer is queued, so opening the dialog again after the refusal would fail the test too.
    form->SaveBatchReport();
    EXPECT_FALSE(fs::exists(parent / test::Utf8Path("第02考点") / "r.txt"));
    ASSERT_FALSE(box.Boxes.empty());
    EXPECT_NE(box.Boxes.back().Text.indexOf(QStringLiteral("不能保存在照片文件夹中")), -1);
}

TEST_F(FormBatchTest, FixIsOfferedForTheFailedSitesEachIntoItsOwnCopy) {
    ChooseParent(true);
    QSignalSpy ended(form.get(), &TForm1::BatchEnded);
    ASSERT_TRUE(ended.wait(WaitMs));
    // 第03考点 failed as well, but holds no photo to correct.
    EXPECT_EQ(form->Sites->FixableFolders(),
              std::vector<std::string>{Utf8(parent / test::Utf8Path("第02考点")) + "/"});
    QSignalSpy fixed(form.get(), &TForm1::BatchFixEnded);
    form->FixBatchSites();
    ASSERT_TRUE(fixed.wait(WaitMs));
    EXPECT_TRUE(fs::is_directory(parent / test::Utf8Path("第02考点_修正")));
    EXPECT_FALSE(fs::exists(parent / test::Utf8Path("第01考点_修正")));
    ASSERT_FALSE(box.Boxes.empty());
}

TEST_F(FormBatchTest, SeveralDroppedFoldersAreSitesAfterTheQuestion) {
    Start();
    question.Answers.push_back(true);
    QMimeData data;
    data.setUrls(TwoSites());
    // An accepted enter comes before the drop, as in a real drag.
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The spy is made before the drop, because the question is asked and answered inside sendEvent
    // and the batch can start there.
    QSignalSpy ended(form.get(), &TForm1::BatchEnded);
    QApplication::sendEvent(form.get(), &drop);
    ASSERT_TRUE(drop.isAccepted());
    EXPECT_EQ(question.Questions.back().Text.toStdString(),
              "这个文件夹下有 2 个考点文件夹。要逐个检查并压包吗？");
    ASSERT_TRUE(ended.wait(WaitMs));
    ASSERT_EQ(form->Sites->Table->rowCount(), 2);
    EXPECT_EQ(CellText(*form->Sites->Table, 0, 0), "第01考点");
    EXPECT_EQ(CellText(*form->Sites->Table, 1, 0), "第02考点");
}

TEST_F(FormBatchTest, AnErrorWhileADropIsTakenGoesToTheBox) {
    Start();
    // Throws from inside the drop handler; the exception has to be caught there instead of passing
    // through Qt's event delivery.
    question.OnAsk = [] { throw std::runtime_error("无法显示问题"); };
    QMimeData data;
    data.setUrls(TwoSites());
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    EXPECT_NO_THROW(QApplication::sendEvent(form.get(), &drop));
    ASSERT_EQ(box.Boxes.size(), 1u);
    // The full stop is added to the exception's own text on the way to the box.
    EXPECT_EQ(box.Boxes[0].Text, QStringLiteral("无法显示问题."));
    EXPECT_FALSE(form->IsRunning());
    EXPECT_TRUE(form->Sites->isHidden());
}

TEST_F(FormBatchTest, NoKeepsTheParentAsOneFolder) {
    ChooseParent(false);
    EXPECT_EQ(question.Questions.size(), 1u);
    EXPECT_FALSE(form->IsRunning());
    EXPECT_EQ(form->Edit1->text().toStdString(), Utf8(parent));
    ASSERT_TRUE(test::RunToTheEnd(*form));
    EXPECT_TRUE(form->Sites->isHidden());
    // The four files in the site folders aren't counted: as one folder, the parent is checked
    // without its subfolders.
    EXPECT_EQ(form->Session().PassCount + form->Session().FailCount, 0);
    EXPECT_FALSE(fs::exists(parent / test::Utf8Path("第01考点.uif")));
}

TEST_F(FormBatchTest, CancelStopsAfterTheCurrentSiteAndKeepsFinishedArchives) {
    // The second site's archiver waits until the test has cancelled.
    const fs::path go = photos.Path() / "go";
    // Replaces the rar of SetUp before the batch starts. The first argument that is neither the
    // command nor a switch is the archive: for 第02考点 the script waits for the file go and exits 1
    // without making one, for the others it makes an empty one.
    program.AddScript("rar",
                      "for a in \"$@\"; do case \"$a\" in a|-*) ;; *) arc=\"$a\"; break;; esac; "
                      "done\ncase \"$arc\" in *第02考点*) while [ ! -e '" +
                          Utf8(go) + "' ]; do sleep 0.02; done; exit 1;; esac\n: > \"$arc\"\n");
    MakeSite("第02考点", 0, false);
    // Leaves the good p0.jpg, so that the site passes its check and gets as far as the waiting
    // archiver.
    fs::remove(parent / test::Utf8Path("第02考点") / "bad.jpg");
    ChooseParent(true);
    QSignalSpy ended(form.get(), &TForm1::BatchEnded);
    // The text 第 2 / 3 says that the second site is being worked on, so the first is finished.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->ProgressLine->Text->text().startsWith(QStringLiteral("第 2 / 3")); },
        WaitMs));
    // Cancel before go exists: the other way round, the second site could end and the third begin
    // before the click.
    form->ProgressLine->CancelButton->click();
    WriteFile(go, "");
    ASSERT_TRUE(ended.wait(WaitMs));
    EXPECT_TRUE(fs::exists(parent / test::Utf8Path("第01考点.uif")));
    EXPECT_FALSE(fs::exists(parent / test::Utf8Path("第03考点.uif")));
    // The rows are 第01考点 and the site under way when the cancel came; the third was not started.
    EXPECT_EQ(form->Sites->Table->rowCount(), 2);
    EXPECT_NE(form->Sites->Tally->text().indexOf(QStringLiteral("已取消")), -1);
}

}  // namespace
}  // namespace qolt
