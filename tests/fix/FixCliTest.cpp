// photopack-cli --fix as a black box.

#include <gtest/gtest.h>

#include <filesystem>

#include "FixFolderFixture.h"
#include "JpegFixtures.h"
#include "ProcessRun.h"
#include "TempDir.h"

namespace qolt {
namespace {

using test::ProgramRun;
using test::RunProgram;

// The built program under test; the fix program lies beside it under the same name with "-fix"
// added.
const std::string Cli = std::string(QOLT_OUT_DIR) + "/photopack-cli";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Puts the program's path before the arguments. With onTerminal set, the output is looked for in
// the result's Terminal, otherwise in Out and Err.
ProgramRun RunCli(std::vector<std::string> args, bool onTerminal = false) {
    args.insert(args.begin(), Cli);
    test::RunSpec request;
    request.Argv = std::move(args);
    request.OnTerminal = onTerminal;
    return RunProgram(request);
}

// GoogleTest builds a new fixture for each test, so each starts with an empty folder and no
// corrected folder beside it.
class FixCliTest : public ::testing::Test {
  protected:
    // One photo of each outcome: 390×567 already fits and is copied as it is, while 480×640 is out
    // of proportion and must be corrected.
    void AddGoodAndWide() {
        Folder.Add("good.jpg", qolt::test::MakeJpeg({.Width = 390, .Height = 567}));
        Folder.Add("wide.jpg", qolt::test::MakeJpeg({.Width = 480, .Height = 640}));
    }
    test::PhotoFolder Folder;
};

TEST_F(FixCliTest, AllFixedOrCopiedPrintsTheSummaryAndExitsZero) {
    AddGoodAndWide();
    const ProgramRun run = RunCli({"--fix", Folder.Path()});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Compared whole, so a stray progress or warning line on standard output fails the test too.
    EXPECT_EQ(run.Out,
              "已修正 1 张，原样复制 1 张，无法修正 0 张。\n"
              "修正后的相片在：" +
                  Folder.Path() + "_修正\n");
    EXPECT_EQ(run.Err, "");
    // The corrected folder goes through the real check, which must pass both photos without a
    // warning.
    const CheckSession check = test::CheckFolder(Folder.Path() + "_修正");
    EXPECT_EQ(check.PassCount, 2);
    EXPECT_EQ(check.FailCount + check.WarnCount, 0);
}

TEST_F(FixCliTest, PhotosThatCannotBeFixedGoToStandardErrorWithSafeNamesAndExitOne) {
    AddGoodAndWide();
    Folder.Add("broken.jpg", "no photo");
    // The name holds an escape sequence that sets a terminal's title, ended by a bell, and then
    // U+202E, which reverses the direction of text.
    Folder.Add("evil\x1b]0;owned\x07\xe2\x80\xae.jpg", "no photo either");
    const ProgramRun run = RunCli({"--fix", Folder.Path()});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Contains(run.Out, "已修正 1 张，原样复制 1 张，无法修正 2 张。\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Err, "photopack-cli: 无法修正 broken.jpg：不是能识别的图像文件\n"))
        << run.Err;
    // The escape and the bell each become a question mark, and the three bytes of U+202E together
    // become one; the printable rest of the sequence stays.
    EXPECT_TRUE(
        Contains(run.Err, "photopack-cli: 无法修正 evil?]0;owned??.jpg：不是能识别的图像文件\n"))
        << run.Err;
    // The raw bytes must be absent from both streams, the summary as well as the error lines.
    for (const std::string* stream : {&run.Out, &run.Err}) {
        EXPECT_FALSE(Contains(*stream, "\x1b"));
        EXPECT_FALSE(Contains(*stream, "\x07"));
        EXPECT_FALSE(Contains(*stream, "\xe2\x80\xae"));
    }
}

TEST_F(FixCliTest, ProgressIsShownOnATerminalOnly) {
    AddGoodAndWide();
    const ProgramRun piped = RunCli({"--fix", Folder.Path()});
    EXPECT_FALSE(Contains(piped.Err, "正在修正相片"));
    const ProgramRun terminal = RunCli({"--fix", Folder.Path()}, true);
    EXPECT_EQ(terminal.Status, 0) << terminal.Terminal;
    EXPECT_TRUE(Contains(terminal.Terminal, "正在修正相片 2/2")) << terminal.Terminal;
    // The piped run above already took the plain name, so this second run over the same folder
    // gets the number 2.
    EXPECT_TRUE(Contains(terminal.Terminal, Folder.Path() + "_修正2"));
}

TEST_F(FixCliTest, NothingToDoExitsTwoAndSaysWhy) {
    // An empty folder and a missing one share the exit status, so only the message tells them
    // apart.
    const ProgramRun empty = RunCli({"--fix", Folder.Path()});
    EXPECT_EQ(empty.Status, 2);
    EXPECT_TRUE(Contains(empty.Err, "文件夹中没有相片")) << empty.Err;
    const ProgramRun missing = RunCli({"--fix", Folder.Path() + "/none"});
    EXPECT_EQ(missing.Status, 2);
    EXPECT_TRUE(Contains(missing.Err, "文件夹不存在或无法读取")) << missing.Err;
    EXPECT_EQ(missing.Out, "");
    // The corrected folder must not be left behind when there was nothing to put in it.
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "_修正"));
}

// The fix is a program of its own, photopack-cli hands over to it: without it
// beside photopack-cli nothing is written and the exit status says so.
TEST_F(FixCliTest, WithoutItsProgramBesideItNothingIsWrittenAndExitsTwo) {
    AddGoodAndWide();
    const test::TempDir alone;
    // Only photopack-cli is copied, into a directory of its own, so it finds no fix program beside
    // it.
    const std::filesystem::path copy = alone.Path() / "photopack-cli";
    std::filesystem::copy_file(Cli, copy);
    test::RunSpec request;
    request.Argv = {copy.string(), "--fix", Folder.Path()};
    const ProgramRun run = RunProgram(request);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    // The path in the message is in the copy's directory, which shows that the program is looked
    // for there and not where it was built.
    EXPECT_TRUE(Contains(run.Err, "photopack-cli: 无法启动修正程序 " +
                                      (alone.Path() / "photopack-cli-fix").string() + "："))
        << run.Err;
    EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "_修正"));
}

// Only the fix loads libvips and its libraries; the check and the pack start without.
TEST(FixCli, OnlyTheFixProgramLoadsTheImageLibrary) {
    for (const auto& [program, loads] :
         std::vector<std::pair<std::string, bool>>{{Cli, false}, {Cli + "-fix", true}}) {
        test::RunSpec request;
        // ldd lists the shared libraries a program needs, indirect ones included, without any
        // photo having to be fixed.
        request.Argv = {"/usr/bin/ldd", program};
        const ProgramRun run = RunProgram(request);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(Contains(run.Out, "libvips"), loads) << program << ":\n" << run.Out;
    }
}

TEST(FixCli, UsageErrorsExitSixtyFourAndHelpDocumentsTheStatuses) {
    // No folder, two folders, and an unknown option: each must be turned down with a status apart
    // from 0, 1 and 2, which report on the fix itself.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--fix"}, {"--fix", "a", "b"}, {"--fix", "--bogus", "a"}}) {
        const ProgramRun run = RunCli(args);
        EXPECT_EQ(run.Status, 64) << args.size();
        EXPECT_EQ(run.Out, "");
    }
    const ProgramRun help = RunCli({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(Contains(help.Out, "photopack-cli --fix FOLDER"));
    EXPECT_TRUE(
        Contains(help.Out, "Exit status with --fix: 0 every photo fixed or copied, 1 some"));
    EXPECT_TRUE(Contains(help.Out, "64 usage error"));
}

}  // namespace
}  // namespace qolt
