// Every run that comes to nothing says why: after the report's own lines, in
// red, and (unless the operator cancelled) in the error box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPushButton>
#include <filesystem>

#include "AppTestSupport.h"
#include "JpegFixtures.h"
#include "app/ReportTextEdit.h"
#include "app/Unit1.h"
#include "run-front/RunOutcomeText.h"
#include "run-model/ReportView.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::MakeJpeg;
using test::WriteFile;

// The last lines of the view, each with whether all of it is red.
std::vector<std::pair<std::string, bool>> LastLines(const TForm1& form, size_t count) {
    const std::vector<test::Paragraph> paragraphs = test::Paragraphs(*form.RichEdit1->document());
    // With six paragraphs and a count of 4, i runs from 1 to 4 and leaves out the empty one at
    // index 5. std::min keeps the unsigned subtraction from wrapping when the report is shorter
    // than count.
    std::vector<std::pair<std::string, bool>> lines;
    // The document ends with an empty paragraph after the last line break.
    for (size_t i = paragraphs.size() - 1 - std::min(count, paragraphs.size() - 1);
         i + 1 < paragraphs.size(); ++i) {
        // A line without any colour does not count as red, and a single differing colour makes the
        // whole line not red.
        bool red = !paragraphs[i].Colours.empty();
        for (const auto& colour : paragraphs[i].Colours) red = red && colour == QColor(255, 0, 0);
        lines.emplace_back(paragraphs[i].Text, red);
    }
    return lines;
}

// Builds the form itself, so that a test can choose which tools the program directory holds and
// can replace the operation behind a run. The order is fixed: fill program, call Start(), then let
// the run go to its end.
class FormReason : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directory(folder); }
    // Choosing the folder goes through the real button, which takes the answer queued just before.
    // The boxes are cleared once the form exists, so that later counts cover the run alone.
    void Start(FormSeams seams = {}) {
        seams.RunLogPath = "/var/tmp/qolt-test.log";
        form = std::make_unique<TForm1>(chooser, box, program.Str(), QStringLiteral("photopack"),
                                        seams);
        box.Boxes.clear();  // a start-up box is another test's business
        chooser.Answers.push_back(QString::fromUtf8(folder.string()));
        form->Button1->click();
    }
    // The reason is the report's last line, all red, and the whole text of the box.
    void ExpectReasonShown() {
        const auto last = LastLines(*form, 1);
        ASSERT_EQ(last.size(), 1u);
        EXPECT_FALSE(last[0].first.empty());
        // The headline of a failed pack is red as well, so without this a report that ends there,
        // with no reason after it, would pass the colour check.
        EXPECT_NE(last[0].first, "压包失败！");
        EXPECT_TRUE(last[0].second) << last[0].first;
        ASSERT_EQ(box.Boxes.size(), 1u);
        EXPECT_EQ(box.Boxes[0].Text.toStdString(), last[0].first);
        EXPECT_EQ(box.Boxes[0].Title, QStringLiteral("photopack"));
        EXPECT_NE(form->View().Text().find("压包失败！"), std::string::npos);
    }

    // Declaration order matters. The environment variable is set before any form exists, folder
    // reads photos.Path() and so must come after it, and form stands last so that it is destroyed
    // first, while the chooser and the box it was given still exist.
    const test::ScopedEnv password{"QOLT_ARCHIVE_PASSWORD", "k3p6r9r9q2y0j0a5m8i9px"};
    test::TempDir photos;
    const fs::path folder = photos.Path() / "第一批";
    test::ProgramDir program;
    test::ScriptedFolderChooser chooser;
    test::RecordingErrorBox box;
    std::unique_ptr<TForm1> form;
};

TEST_F(FormReason, TheCoresReasonAndNoticesFollowTheReport) {
    program.AddTool("rar");
    program.AddTool("unrar");
    FormSeams seams;
    // Stands in for the whole check and pack, so the reason and notices are known word for word
    // and no archiver has to fail for them to appear.
    seams.Operation = [](const CheckAndPackRequest&) {
        CheckAndPackResult result;
        result.Session.PassCount = 1;
        result.Outcome.Result = PackResult::Failed;
        result.Outcome.Reason = "磁盘空间不足，无法写入压缩包。";
        result.Notices = {"旧的压缩包保持不变。", "提示二"};
        return result;
    };
    Start(seams);
    ASSERT_TRUE(test::RunToTheEnd(*form));
    // Four lines are the headline, the reason and two notices. The notices must not be red, while
    // the box joins reason and notices with line breaks and leaves the headline out.
    const auto last = LastLines(*form, 4);
    const std::vector<std::pair<std::string, bool>> expected{
        {"压包失败！", true},
        {"磁盘空间不足，无法写入压缩包。", true},
        {"旧的压缩包保持不变。", false},
        {"提示二", false}};
    EXPECT_EQ(last, expected);
    ASSERT_EQ(box.Boxes.size(), 1u);
    EXPECT_EQ(box.Boxes[0].Text,
              QStringLiteral("磁盘空间不足，无法写入压缩包。\n旧的压缩包保持不变。\n提示二"));
}

TEST_F(FormReason, AFolderGoneBeforeTheRunIsNamed) {
    program.AddTool("rar");
    program.AddTool("unrar");
    Start();
    // fs::remove() deletes a directory only when it is empty, so no photo may be written in this
    // test. The folder was there when it was chosen and is missing by the time the run starts.
    fs::remove(folder);
    ASSERT_TRUE(test::RunToTheEnd(*form));
    const auto last = LastLines(*form, 1);
    ASSERT_EQ(last.size(), 1u);
    // Looks for the path and not a whole sentence, so the message may be reworded as long as it
    // names the folder.
    EXPECT_NE(last[0].first.find(folder.string()), std::string::npos) << last[0].first;
    EXPECT_TRUE(last[0].second);
    ASSERT_EQ(box.Boxes.size(), 1u);
    EXPECT_EQ(box.Boxes[0].Text.toStdString(), last[0].first);
}

TEST_F(FormReason, AMissingTesterIsAFailureWithAReason) {
    // Skips the command a and the switches and creates an empty file at the first argument left:
    // called with a -x out.uif, it would create out.uif. The archive thus seems to be written, but
    // no unrar is there to test it.
    program.AddScript("rar",
                      "for a in \"$@\"; do case \"$a\" in a|-*) ;; *) : > \"$a\"; break;; esac; "
                      "done\n");
    WriteFile(folder / "张三.jpg", MakeJpeg({390, 567}));
    Start();
    ASSERT_TRUE(test::RunToTheEnd(*form));
    ExpectReasonShown();
}

TEST_F(FormReason, AnArchiveThatCannotBeWrittenIsAFailureWithAReason) {
    if (!program.LinkBuiltTools())
        GTEST_SKIP() << "the archiver pair is not built in " QOLT_TOOLS_DIR;
    WriteFile(folder / "张三.jpg", MakeJpeg({390, 567}));
    // A directory where the archive belongs: no one can write the archive there, root included.
    fs::create_directories(photos.Path() / "第一批.uif" / "内容");
    Start();
    ASSERT_TRUE(test::RunToTheEnd(*form));
    ExpectReasonShown();
    // What already stood under the archive's name has to survive the failed run.
    EXPECT_TRUE(fs::is_directory(photos.Path() / "第一批.uif" / "内容"));
}

TEST_F(FormReason, AReadOnlyParentIsAFailureWithAReason) {
    if (geteuid() == 0) GTEST_SKIP() << "running as root: a read-only folder stops no one";
    if (!program.LinkBuiltTools())
        GTEST_SKIP() << "the archiver pair is not built in " QOLT_TOOLS_DIR;
    WriteFile(folder / "张三.jpg", MakeJpeg({390, 567}));
    // Read and execute let the folder be listed and entered, but nothing can be created in it. The
    // photo therefore has to be written before this line.
    fs::permissions(photos.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    Start();
    ASSERT_TRUE(test::RunToTheEnd(*form));
    // Write permission returns before the checks, so that a failing one does not leave a directory
    // that cannot be emptied.
    fs::permissions(photos.Path(), fs::perms::owner_all);
    ExpectReasonShown();
}

}  // namespace
}  // namespace qolt
