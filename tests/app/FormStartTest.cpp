/*
 * Checks what the main window's constructor does about the two archiver tools in bin/: it accepts
 * those present, writes missing ones from resources, or names the first one it cannot provide in
 * the error box. Each test builds the form in its own body and clicks nothing, since construction
 * is the whole subject. The table cases run without the tool resources, so a missing tool ends in
 * the box; the FormStartWithResources fixture registers them. The text "RichEdit1" left in the
 * report is the sign that construction stopped before its reset.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResource>
#include <QTextBlock>
#include <QTextDocument>
#include <filesystem>

#include "AppTestSupport.h"
#include "app/ReportTextEdit.h"
#include "app/Unit1.h"
#include "run-model/ReportView.h"

namespace qolt {
namespace {

using test::ProgramDir;
using test::ReadFile;
using test::RecordingErrorBox;
using test::ScriptedFolderChooser;

// One state of bin/ before start-up and the message expected for it. Tool and resource are
// separate fields because their spelling can differ: the file unrar comes from the resource UnRAR.
struct StartCase {
    const char* Name;
    std::vector<std::string> Tools;  // files put into bin/ before start; "-" for no bin/ at all
    std::string MissingTool;         // the tool the box names; empty: no box
    std::string Resource;            // the resource it names
};

// The box for a missing tool: where it was expected, then the resource error.
QString MissingToolText(const ProgramDir& program, const std::string& tool,
                        const std::string& resource) {
    // The program folder's string is joined straight to "bin/", so it has to end in a slash
    // itself.
    return QString::fromUtf8("找不到工具 " + tool + "，它应在文件夹 " + program.Str() +
                             "bin/ 中。\nResource " + resource + " not found.");
}

// GoogleTest finds this through the namespace of StartCase, so it must stay beside the type;
// without it a failing case would be printed as raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.Name;
}

class FormStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(FormStart, ProvisionsOrReportsTheMissingTool) {
    const StartCase& c = GetParam();
    ProgramDir program;
    const bool noBin = c.Tools.size() == 1 && c.Tools[0] == "-";
    if (!noBin) std::filesystem::create_directory(program.Path() / "bin");
    for (const std::string& tool : c.Tools)
        if (!noBin) program.AddTool(tool);
    ScriptedFolderChooser chooser;
    RecordingErrorBox box;
    TForm1 form(chooser, box, program.Str(), QStringLiteral("photopack"));

    // Holds for the "-" case too, so the constructor creates a missing bin/ even when it then has
    // no tool to put there.
    EXPECT_TRUE(std::filesystem::is_directory(program.Path() / "bin"));
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    EXPECT_FALSE(form.Button2->isEnabled());
    EXPECT_TRUE(chooser.Calls.empty());
    if (c.MissingTool.empty()) {
        EXPECT_TRUE(box.Boxes.empty());
        EXPECT_TRUE(form.RichEdit1->toPlainText().isEmpty());
        EXPECT_EQ(form.View().Text(), "");
    } else {
        // With an empty bin/ both tools are missing, yet one box comes, for rar: the first tool
        // that cannot be provided ends the provisioning.
        ASSERT_EQ(box.Boxes.size(), 1u);
        EXPECT_EQ(box.Boxes[0].Text, MissingToolText(program, c.MissingTool, c.Resource));
        EXPECT_EQ(box.Boxes[0].Title, QStringLiteral("photopack"));
        // The reset after provisioning was skipped.
        EXPECT_EQ(form.RichEdit1->document()->firstBlock().text(), QStringLiteral("RichEdit1"));
        EXPECT_EQ(form.View().Text(), "RichEdit1\r\n");
    }
    // Nothing was written in place of a missing tool.
    for (const char* tool : {"rar", "unrar"}) {
        // The comparison heeds case. For RAR and UNRAR neither lower-case name counts as given, so
        // the check also proves that no second copy was written beside them.
        const bool given = std::find(c.Tools.begin(), c.Tools.end(), tool) != c.Tools.end();
        if (!given) {
            EXPECT_FALSE(std::filesystem::exists(program.Path() / "bin" / tool)) << tool;
        }
    }
}

// The case names become part of the test names, so they have to be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, FormStart,
    ::testing::Values(StartCase{"BothToolsPresent", {"rar", "unrar"}, "", ""},
                      StartCase{"UpperCaseNamesCount", {"RAR", "UNRAR"}, "", ""},
                      StartCase{"MixedCaseNamesCount", {"Rar", "UnRAR"}, "", ""},
                      StartCase{"NoToolsDirectory", {"-"}, "rar", "rar"},
                      StartCase{"EmptyToolsDirectory", {}, "rar", "rar"},
                      StartCase{"ExtractorMissing", {"rar"}, "unrar", "UnRAR"},
                      StartCase{"ArchiverMissing", {"unrar"}, "rar", "rar"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.Name; });

TEST(FormStartEmpty, ADirectoryNamedLikeAToolIsNotATool) {
    ProgramDir program;
    // unrar is present, so the directory called rar is the one thing left to complain about.
    program.AddTool("unrar");
    std::filesystem::create_directory(program.Path() / "bin" / "rar");
    ScriptedFolderChooser chooser;
    RecordingErrorBox box;
    TForm1 form(chooser, box, program.Str(), QStringLiteral("photopack"));
    ASSERT_EQ(box.Boxes.size(), 1u);
    EXPECT_EQ(box.Boxes[0].Text, MissingToolText(program, "rar", "rar"));
}

// A deployment that carries the tools as resources writes them out at start-up.
class FormStartWithResources : public ::testing::Test {
  protected:
    void SetUp() override {
        // Registration holds for the whole process; if TearDown did not undo it, table cases run
        // later would find the tools and show no box.
        ASSERT_TRUE(QResource::registerResource(QStringLiteral(QOLT_TOOL_RESOURCES)));
    }
    void TearDown() override { QResource::unregisterResource(QStringLiteral(QOLT_TOOL_RESOURCES)); }
};

TEST_F(FormStartWithResources, WritesEachMissingToolByteForByte) {
    ProgramDir program;
    program.AddTool("RAR");
    ScriptedFolderChooser chooser;
    RecordingErrorBox box;
    TForm1 form(chooser, box, program.Str(), QStringLiteral("photopack"));

    EXPECT_TRUE(box.Boxes.empty());
    // RAR in upper case already serves as the archiver, so only unrar is written.
    EXPECT_FALSE(std::filesystem::exists(program.Path() / "bin" / "rar"));
    const std::filesystem::path written = program.Path() / "bin" / "unrar";
    const std::filesystem::path source =
        std::filesystem::path(QOLT_SOURCE_DIR) / "tests/app/resources/UnRAR";
    EXPECT_EQ(ReadFile(written), ReadFile(source));
    struct stat st;
    ASSERT_EQ(stat(written.c_str(), &st), 0);
    // 0111 picks the execute bits of owner, group and others, and all three must be set.
    EXPECT_EQ(st.st_mode & 0111, 0111u);
    EXPECT_TRUE(form.RichEdit1->toPlainText().isEmpty());
}

TEST_F(FormStartWithResources, AToolThatCannotBeWrittenIsReportedWithItsPath) {
    ProgramDir program;
    // A plain file called bin makes creating anything below it fail whatever the user's rights, so
    // the test also works for root, whom permission bits would not stop.
    test::WriteFile(program.Path() / "bin", "a file where the tools directory belongs");
    ScriptedFolderChooser chooser;
    RecordingErrorBox box;
    TForm1 form(chooser, box, program.Str(), QStringLiteral("photopack"));
    ASSERT_EQ(box.Boxes.size(), 1u);
    EXPECT_EQ(box.Boxes[0].Text, QStringLiteral("Cannot create file \"") +
                                     QString::fromUtf8(program.Str()) +
                                     QStringLiteral("bin/rar\". Not a directory."));
    EXPECT_EQ(form.RichEdit1->toPlainText(), QStringLiteral("RichEdit1\n"));
}

}  // namespace
}  // namespace qolt
