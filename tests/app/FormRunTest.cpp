/*
 * Drives whole runs of the main window against real folders on disk and compares the finished
 * report with expected lines twice: as the view's text and as coloured paragraphs in the rich
 * edit. The fixture gives the form a scripted folder chooser, error box and question, so no dialog
 * waits for a person. Order matters: tools and photos are laid out first, then Start builds the
 * form, Choose picks the folder and RunToTheEnd performs the run. One test supplies its own error
 * box, to learn whether a tool had already run when the message came.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <filesystem>

#include "AppTestSupport.h"
#include "JpegFixtures.h"
#include "app/ReportTextEdit.h"
#include "app/Unit1.h"
#include "packer/ArchivePassword.h"
#include "run-model/ReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

using test::MakeJpeg;
using test::WriteFile;

// None asks for text with no colour set on it, which ExpectReport keeps apart from an explicit
// black.
enum class Ink { None, Red, Blue };

// One expected line without its CR LF; Joined adds that for the text comparison.
struct Line {
    std::string Text;
    Ink Colour;
};

const std::string Separator(ReportSeparator);

// Every character of each paragraph carries the line's colour, and nothing else is there.
void ExpectReport(const QTextDocument& document, const std::vector<Line>& lines) {
    const std::vector<test::Paragraph> paragraphs = test::Paragraphs(document);
    // Fatal, because the loop below indexes paragraphs by the positions in lines and would read
    // past the end of a shorter document. Thirteen expected lines, for example, need fourteen
    // paragraphs.
    ASSERT_EQ(paragraphs.size(), lines.size() + 1);  // after the last CR LF an empty paragraph
    EXPECT_EQ(paragraphs.back().Text, "");
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(paragraphs[i].Text, lines[i].Text) << "line " << i + 1;
        const std::optional<QColor> want =
            lines[i].Colour == Ink::Red    ? std::optional<QColor>(QColor(255, 0, 0))
            : lines[i].Colour == Ink::Blue ? std::optional<QColor>(QColor(0, 0, 255))
                                           : std::nullopt;
        // An empty line has no characters to check, so the Ink given for it has no effect.
        for (size_t k = 0; k < paragraphs[i].Colours.size(); ++k)
            EXPECT_EQ(paragraphs[i].Colours[k], want) << "line " << i + 1 << " character " << k;
    }
}

// Ends the last line with CR LF too: "a" and "b" become "a\r\nb\r\n". That final break is what
// gives the document its extra empty paragraph.
std::string Joined(const std::vector<Line>& lines) {
    std::string text;
    for (const Line& l : lines) text += l.Text + "\r\n";
    return text;
}

// Members are destroyed in reverse order, so form must stay last: it then goes while the chooser,
// the boxes and the folders it was given still exist. photos must stay before folder, whose path
// is made from it.
class FormRun : public ::testing::Test {
  protected:
    // Call it after the tools are in program: the constructor looks for them and reports a missing
    // one in the box, which the last assertion catches.
    void Start() {
        // The offer to fix that follows a run with failures or warnings is declined.
        question.Otherwise = false;
        FormSeams seams;
        seams.Question = &question;
        form = std::make_unique<TForm1>(chooser, box, program.Str(), QStringLiteral("photopack"),
                                        seams);
        ASSERT_TRUE(box.Boxes.empty());
    }
    // The answer is queued before the click, because the click is what asks the chooser for it.
    void Choose() {
        chooser.Answers.push_back(QString::fromUtf8(folder.string()));
        form->Button1->click();
    }

    test::TempDir photos;
    const std::filesystem::path folder = photos.Path() / "第一批";
    test::ProgramDir program;
    test::ScriptedFolderChooser chooser;
    test::RecordingErrorBox box;
    test::ScriptedQuestionBox question;
    std::unique_ptr<TForm1> form;
};

// Four photos that cover the three verdicts: a PNG fails, 480x640 only warns because its ratio is
// 0.75 instead of about 0.69, and 390x567 passes, as does 780x1134, which is exactly twice that
// size. SetUp ends with the folder chosen, so each test begins just before its first run.
class FormRunWithFailures : public FormRun {
  protected:
    void SetUp() override {
        // Both tools are needed for Start to find the box empty, although a folder with a failed
        // file is never packed.
        program.AddTool("rar");
        program.AddTool("unrar");
        std::filesystem::create_directory(folder);
        WriteFile(folder / "李四.png", test::MakePng());
        WriteFile(folder / "王五.jpg", MakeJpeg({480, 640}));
        WriteFile(folder / "张三.jpg", MakeJpeg({390, 567}));
        WriteFile(folder / "赵六.jpg", MakeJpeg({780, 1134}));
        Start();
        Choose();
    }

    // Numbering starts again at 1 in each section, and the blanks at the end of the ratio and
    // count lines belong to the expected text.
    const std::vector<Line> report{
        {"检查不通过：", Ink::Red},
        {"1) 李四.png   文件必须为JPG、JPEG类型", Ink::Red},
        {Separator, Ink::None},
        {"检查警告：", Ink::Blue},
        {"1) 王五.jpg   文件比例与系统需要求比例(宽*高：390*567)不符 ", Ink::Blue},
        {Separator, Ink::None},
        {"检查结果:", Ink::None},
        {"未通过检查文件数 ( 1 )     警告文件数 ( 1 )     通过检查文件数 ( 2 )     ", Ink::None},
        {Separator, Ink::None},
        {"压包结果:", Ink::None},
        {"压包失败！", Ink::Red},
        {"有 1 个文件未通过检查 ，程序未对所选照片文件夹进行压包。", Ink::Red},
        {"建议调整相片的比例为390*567,大小小于1024KB后重新压包。", Ink::None},
    };
};

TEST_F(FormRunWithFailures, ShowsTheReportWithItsColours) {
    ASSERT_TRUE(test::RunToTheEnd(*form));
    EXPECT_EQ(form->View().Text(), Joined(report));
    ExpectReport(*form->RichEdit1->document(), report);
    // The selection covers the outcome line alone; had it taken in the line break, selectedText
    // would end in a paragraph separator.
    EXPECT_EQ(form->RichEdit1->textCursor().selectedText(), QStringLiteral("压包失败！"));
    EXPECT_TRUE(box.Boxes.empty());
    // Null means that the application's stack of override cursors is empty, so no busy cursor is
    // left behind by the run.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form->Session().FailCount, 1);
    EXPECT_EQ(form->Session().WarnCount, 1);
    EXPECT_EQ(form->Session().PassCount, 2);
    EXPECT_FALSE(std::filesystem::exists(photos.Path() / "第一批.uif"));
    // The offer to fix, once, after the report.
    ASSERT_EQ(question.Questions.size(), 1u);
    EXPECT_TRUE(question.Questions[0].Text.contains(QStringLiteral("要修正照片吗")))
        << question.Questions[0].Text.toStdString();
}

// One report instead of two in a row, and a fail count of 1 instead of 2, show that both the text
// and the counters start again with each run.
TEST_F(FormRunWithFailures, ASecondClickStartsAfresh) {
    ASSERT_TRUE(test::RunToTheEnd(*form));
    ASSERT_TRUE(test::RunToTheEnd(*form));
    EXPECT_EQ(form->View().Text(), Joined(report));
    ExpectReport(*form->RichEdit1->document(), report);
    EXPECT_EQ(form->Session().FailCount, 1);
    EXPECT_EQ(question.Questions.size(), 2u);  // once per run
}

TEST_F(FormRunWithFailures, ACancelledBrowseAfterARunKeepsTheReport) {
    ASSERT_TRUE(test::RunToTheEnd(*form));
    // nullopt plays the dialog that is cancelled. The path and the enabled Button2 must survive
    // it, so that the earlier folder can still be run.
    chooser.Answers.push_back(std::nullopt);
    form->Button1->click();
    EXPECT_EQ(form->View().Text(), Joined(report));
    ExpectReport(*form->RichEdit1->document(), report);
    EXPECT_EQ(form->Edit1->text(), QString::fromUtf8(folder.string()));
    EXPECT_TRUE(form->Button2->isEnabled());
}

TEST_F(FormRunWithFailures, AChosenFolderAfterARunEmptiesTheView) {
    ASSERT_TRUE(test::RunToTheEnd(*form));
    // Picking the same folder again still counts as a choice and empties the view, unlike a
    // cancelled browse.
    Choose();
    EXPECT_EQ(form->View().Text(), "");
    EXPECT_EQ(form->Session().FailCount, 1);  // browsing leaves the session alone
}

TEST_F(FormRun, PacksTheFolderIntoAnArchiveBesideIt) {
    if (!program.LinkBuiltTools())
        GTEST_SKIP() << "the archiver pair is not built in " QOLT_TOOLS_DIR;
    const test::ScopedEnv password("QOLT_ARCHIVE_PASSWORD", "k3p6r9r9q2y0j0a5m8i9px");
    std::filesystem::create_directory(folder);
    WriteFile(folder / "张三.jpg", MakeJpeg({390, 567}));
    // 390x600 has the wrong ratio and only warns, which must not keep the folder from being
    // packed.
    WriteFile(folder / "王五.jpg", MakeJpeg({390, 600}));
    Start();
    Choose();
    ASSERT_TRUE(test::RunToTheEnd(*form));

    const std::string archive = (photos.Path() / "第一批.uif").string();
    // With no failed file the first section shrinks to one empty line, without heading or
    // separator. The archive's path is part of the last line, so the list is built at run time.
    const std::vector<Line> report{
        {"", Ink::None},
        {"检查警告：", Ink::Blue},
        {"1) 王五.jpg   文件比例与系统需要求比例(宽*高：390*567)不符 ", Ink::Blue},
        {Separator, Ink::None},
        {"检查结果:", Ink::None},
        {"未通过检查文件数 ( 0 )     警告文件数 ( 1 )     通过检查文件数 ( 1 )     ", Ink::None},
        {Separator, Ink::None},
        {"压包结果:", Ink::None},
        {"压包成功！", Ink::Blue},
        {"但有1个图片比例与系统标准比例(390*567)不符,会造成照片失真，建议修改照片后重新压包。",
         Ink::Blue},
        {"生成的文件路径:  " + archive + "。", Ink::None},
    };
    EXPECT_EQ(form->View().Text(), Joined(report));
    ExpectReport(*form->RichEdit1->document(), report);
    EXPECT_TRUE(box.Boxes.empty());
    // Fatal, because file_size throws for a file that is not there.
    ASSERT_TRUE(std::filesystem::is_regular_file(archive));
    EXPECT_GT(std::filesystem::file_size(archive), 0u);
    EXPECT_EQ(form->RichEdit1->textCursor().selectedText(), QStringLiteral("压包成功！"));
}

TEST_F(FormRun, AMissingPasswordIsExplainedInTheBox) {
    const test::ScopedEnv password("QOLT_ARCHIVE_PASSWORD", std::nullopt);
    program.AddTool("rar");
    program.AddTool("unrar");
    std::filesystem::create_directory(folder);
    WriteFile(folder / "张三.jpg", MakeJpeg({390, 567}));
    Start();
    Choose();
    ASSERT_TRUE(test::RunToTheEnd(*form));

    // The pack step's own words, after the report's last line.
    const std::vector<test::Paragraph> paragraphs = test::Paragraphs(*form->RichEdit1->document());
    // size() - 2 is unsigned and would wrap round with fewer than two paragraphs. The last
    // paragraph is the empty one after the final CR LF, so the reason stands just before it.
    ASSERT_GE(paragraphs.size(), 2u);
    const std::string Reason = paragraphs[paragraphs.size() - 2].Text;
    // Reason was read from the document itself, so this comparison proves only its place and its
    // red colour. Its wording is checked through the box further down.
    const std::vector<Line> report{
        {"", Ink::None},
        {"", Ink::None},
        {"检查结果:", Ink::None},
        {"未通过检查文件数 ( 0 )     警告文件数 ( 0 )     通过检查文件数 ( 1 )     ", Ink::None},
        {Separator, Ink::None},
        {"压包结果:", Ink::None},
        {"压包失败！", Ink::Red},
        {Reason, Ink::Red},
    };
    ExpectReport(*form->RichEdit1->document(), report);
    ASSERT_EQ(box.Boxes.size(), 1u);
    EXPECT_EQ(box.Boxes[0].Title, QStringLiteral("photopack"));
    EXPECT_EQ(box.Boxes[0].Text, QString::fromUtf8(Reason));
    EXPECT_TRUE(box.Boxes[0].Text.contains(QStringLiteral("QOLT_ARCHIVE_PASSWORD")));
    EXPECT_TRUE(box.Boxes[0].Text.startsWith(QStringLiteral("未设置压包密码")));
    EXPECT_FALSE(std::filesystem::exists(photos.Path() / "第一批.uif"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The opt-in for the password on the tools' command lines: the operator is told in
// the error box before any tool can show the password to other local users, and once.
TEST_F(FormRun, ThePasswordOnTheCommandLineIsWarnedOfBeforeTheToolsRun) {
    const test::ScopedEnv password("QOLT_ARCHIVE_PASSWORD", "k3p6r9r9q2y0j0a5m8i9px");
    const test::ScopedEnv optIn("QOLT_PASSWORD_ON_COMMAND_LINE", "1");
    const std::filesystem::path ran = program.Path() / "rar.ran";
    // The script leaves its mark first and then writes three bytes to its sixth argument, so it
    // depends on the order in which the pack step passes its arguments.
    program.AddScript("rar", "touch '" + ran.string() + "'\nprintf RAR > \"$6\"");
    program.AddTool("unrar");
    std::filesystem::create_directory(folder);
    WriteFile(folder / "张三.jpg", MakeJpeg({390, 567}));

    // Looks for the mark at the moment of each message. After the run the mark exists in either
    // case and could no longer tell which came first.
    struct ToolWatchingBox : ErrorBox {
        std::filesystem::path Ran;
        std::vector<std::pair<QString, bool>> Shown;  // text, and whether a tool had run
        void Show(const QString&, const QString& text) override {
            Shown.emplace_back(text, std::filesystem::exists(Ran));
        }
    } watching;
    watching.Ran = ran;
    question.Otherwise = false;
    FormSeams seams;
    seams.Question = &question;
    // Start would hand over the fixture's own box, so the form is built here with the watching
    // one.
    form = std::make_unique<TForm1>(chooser, watching, program.Str(), QStringLiteral("photopack"),
                                    seams);
    Choose();
    ASSERT_TRUE(test::RunToTheEnd(*form));

    // Without this the order check below would also pass if the archiver had not run at all.
    ASSERT_TRUE(std::filesystem::exists(ran)) << "the archiver never ran";
    ASSERT_EQ(watching.Shown.size(), 1u);
    EXPECT_EQ(watching.Shown[0].first, QString::fromUtf8(PasswordOnCommandLineNotice()));
    EXPECT_FALSE(watching.Shown[0].second) << "the warning came after the archiver had run";
    EXPECT_EQ(form->View().Text().find("压包密码写在"), std::string::npos) << "said again after";
}

}  // namespace
}  // namespace qolt
