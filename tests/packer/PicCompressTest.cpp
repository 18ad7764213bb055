#include "packer/PicCompress.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include <gtest/gtest.h>

#include "PackerFixtures.h"
#include "log/qoltLogger.h"
#include "packer/MaskSecret.h"

namespace qolt {
namespace {

using test::LogLine;
using test::RunLogCapture;
using test::StandIn;
using test::ToolBench;

using Args = std::vector<std::string>;

const std::string Password = "k3j2c3o6f4l4e1q5m9x2al";
// Stands for the password in logged lines and does not follow its length: the twelve characters in
// PasswordWithSpacesIsOneLine give the same mask.
const std::string Mask = "***************";

class PicCompressTest : public ::testing::Test {
  protected:
    PicCompressTest() : Log(Bench.Root() + "run.log"), Packer(Password) {
        std::filesystem::create_directories(Folder);
        Packer.SetPath(Bench.ProgramDir());
    }

    // The spacing is part of what is compared: tail brings its own blank at each end and meets
    // another on both sides, which gives -rr5p, two blanks, -ep, two blanks, archive.
    std::string RarLine(const std::string& tail = " -ep ") const {
        const std::string tools = Bench.ToolDir();
        return "\"" + tools + "rar\" a  -m3  -hp" + Mask + " -rr5p " + tail + " \"" + Archive +
               "\"  \"" + Folder + "\"";
    }
    std::string UnRarLine() const {
        const std::string tools = Bench.ToolDir();
        return "\"" + tools + "unrar\" t  -hp" + Mask + " \"" + Archive + "\" ";
    }
    // The password is not among them: it comes as a line on standard input.
    Args RarArgs() const { return {"a", "-m3", "-hp", "-rr5p", "-ep", Archive, Folder}; }

    // Bench comes first, as the members below take their paths from it, and being destroyed last
    // it still stands when Log closes its file.
    ToolBench Bench;
    RunLogCapture Log;
    std::string Folder = Bench.Root() + "批次01/";
    std::string Archive = Bench.Root() + "批次01.uif";
    TQoltCompress Packer;
};

TEST_F(PicCompressTest, NewPackerIsEmptyAndSetPathAddsBin) {
    TQoltCompress fresh(Password);
    EXPECT_EQ(fresh.ToolDir(), "");
    EXPECT_EQ(fresh.RarPath(), "");
    EXPECT_EQ(fresh.UnRarPath(), "");
    EXPECT_EQ(fresh.LastOutput(), "");
    for (const std::string dir : {"/opt/photopack", "/opt/photopack/"}) {
        fresh.SetPath(dir);
        EXPECT_EQ(fresh.ToolDir(), "/opt/photopack/bin/");
        EXPECT_EQ(fresh.RarPath(), "/opt/photopack/bin/rar");
        EXPECT_EQ(fresh.UnRarPath(), "/opt/photopack/bin/unrar");
    }
}

TEST_F(PicCompressTest, ArchiverLineAndArgumentsOnFailure) {
    // The first three StandIn fields in order: exit code, output, script. The output's line breaks
    // have to show up in RarMsg unchanged.
    Bench.Install("rar", {3, "bad switch\r\nsecond line\n", ""});
    Bench.Install("unrar", {});
    EXPECT_FALSE(Packer.Compress(Folder, Archive, false));
    EXPECT_EQ(Log.Lines(), LogLine("TQoltCompress.Rar Command:[" + RarLine() +
                                   "], ExitCode:[3], RarMsg:[bad switch\r\nsecond line\n]"));
    EXPECT_EQ(Bench.Calls("rar"), RarArgs());
    EXPECT_EQ(Bench.Input("rar"), Password + "\n");
    // A failed archiver ends the job: unrar is installed but was not run, so it has no record.
    EXPECT_EQ(Bench.Calls("unrar"), std::nullopt);
}

TEST_F(PicCompressTest, TestLineAndArgumentsOnFailure) {
    Bench.Install("rar", {0, "archived\n", ""});
    Bench.Install("unrar", {3, "CRC failed\n", ""});
    EXPECT_FALSE(Packer.Compress(Folder, Archive, false));
    // The test's output alone: the join happens after the test has returned.
    EXPECT_EQ(Log.Lines(), LogLine("TQoltCompress.UnRar Command:[" + UnRarLine() +
                                   "], ExitCode:[3], RarMsg:[CRC failed\n]"));
    EXPECT_EQ(Bench.Calls("rar"), RarArgs());
    EXPECT_EQ(Bench.Calls("unrar"), (Args{"t", "-hp", Archive}));
    EXPECT_EQ(Bench.Input("unrar"), Password + "\n");
    EXPECT_EQ(Packer.LastOutput(), "archived\nCRC failed\n");
}

TEST_F(PicCompressTest, PasswordInsideThePathsIsMaskedEverywhere) {
    Folder = Bench.Root() + "x" + Password + "y/";
    Archive = Bench.Root() + "x" + Password + "y.uif";
    std::filesystem::create_directories(Folder);
    const std::string maskedFolder = Bench.Root() + "x" + Mask + "y/";
    const std::string maskedArchive = Bench.Root() + "x" + Mask + "y.uif";

    Bench.Install("rar", {2, "", ""});
    EXPECT_FALSE(Packer.Compress(Folder, Archive, false));
    // The call above stops at rar; with rar now succeeding, the next one gets as far as unrar, and
    // the log keeps both lines.
    Bench.Install("rar", {0, "", ""});
    Bench.Install("unrar", {4, "", ""});
    EXPECT_FALSE(Packer.Compress(Folder, Archive, false));

    const std::string rarLine = "\"" + Bench.ToolDir() + "rar\" a  -m3  -hp" + Mask +
                                " -rr5p  -ep  \"" + maskedArchive + "\"  \"" + maskedFolder + "\"";
    const std::string unrarLine =
        "\"" + Bench.ToolDir() + "unrar\" t  -hp" + Mask + " \"" + maskedArchive + "\" ";
    const std::string lines = Log.Lines();
    EXPECT_EQ(
        lines,
        LogLine("TQoltCompress.Rar Command:[" + rarLine + "], ExitCode:[2], RarMsg:[]") +
            LogLine("TQoltCompress.UnRar Command:[" + unrarLine + "], ExitCode:[4], RarMsg:[]"));
    EXPECT_EQ(lines.find(Password), std::string::npos);
    // The tools themselves get the real paths.
    EXPECT_EQ(Bench.Calls("unrar"), (Args{"t", "-hp", Archive}));
}

TEST_F(PicCompressTest, SuccessLogsNothingAndJoinsBothOutputs) {
    Bench.Install("rar", {0, "R1\nR2\n", ""});
    Bench.Install("unrar", {0, "U1\n", ""});
    EXPECT_TRUE(Packer.Compress(Folder, Archive, false));
    EXPECT_EQ(Packer.LastOutput(), "R1\nR2\nU1\n");
    EXPECT_EQ(Log.Lines(), "");
}

TEST_F(PicCompressTest, RecurseUsesTheOtherTail) {
    Bench.Install("rar", {1, "", ""});
    // The flag swaps -ep for the two arguments -r and -ep1, so rar gets eight arguments instead of
    // seven.
    EXPECT_FALSE(Packer.Compress(Folder, Archive, true));
    EXPECT_EQ(Log.Lines(), LogLine("TQoltCompress.Rar Command:[" + RarLine(" -r -ep1 ") +
                                   "], ExitCode:[1], RarMsg:[]"));
    EXPECT_EQ(Bench.Calls("rar"),
              (Args{"a", "-m3", "-hp", "-rr5p", "-r", "-ep1", Archive, Folder}));
}

TEST_F(PicCompressTest, FolderWithoutFinalDelimiterGetsOne) {
    Bench.Install("rar", {1, "", ""});
    ASSERT_EQ(Folder.back(), '/');
    EXPECT_FALSE(Packer.Compress(Folder.substr(0, Folder.size() - 1), Archive, false));
    EXPECT_EQ(Log.Lines(),
              LogLine("TQoltCompress.Rar Command:[" + RarLine() + "], ExitCode:[1], RarMsg:[]"));
    EXPECT_EQ(Bench.Calls("rar"), RarArgs());
}

TEST_F(PicCompressTest, MissingToolsGiveExitCode65536AndEmptyOutput) {
    EXPECT_FALSE(Packer.Compress(Folder, Archive, false));
    EXPECT_EQ(Log.Lines(), LogLine("TQoltCompress.Rar Command:[" + RarLine() +
                                   "], ExitCode:[65536], RarMsg:[]"));
    EXPECT_FALSE(std::filesystem::exists(Archive));
}

TEST_F(PicCompressTest, PasswordWithSpacesIsOneLine) {
    const std::string spaced = "pass word  x";
    TQoltCompress packer(spaced);
    packer.SetPath(Bench.ProgramDir());
    Bench.Install("rar", {});
    Bench.Install("unrar", {5, "", ""});
    EXPECT_FALSE(packer.Compress(Folder, Archive, false));
    EXPECT_EQ(Bench.Calls("rar"), RarArgs());
    // The blanks arrive as they are, the double one included, and a newline ends the line.
    EXPECT_EQ(Bench.Input("rar"), spaced + "\n");
    EXPECT_EQ(Bench.Calls("unrar"), (Args{"t", "-hp", Archive}));
    EXPECT_EQ(Bench.Input("unrar"), spaced + "\n");
    EXPECT_EQ(Log.Lines(), LogLine("TQoltCompress.UnRar Command:[" + UnRarLine() +
                                   "], ExitCode:[5], RarMsg:[]"));
}

struct ExtraCase {
    std::string FileMask;
    std::string Dest;
    std::string RenderedTail;  // after the quoted archive path and its space
    Args ArgvTail;
};

TEST_F(PicCompressTest, ExtraArgumentsNeedACharacterAboveSpaceAndGoUntrimmed) {
    // A text counts when at least one of its bytes is above 0x20: 0x1f does not, 0x7f does, and
    // the UTF-8 bytes of 照片 are all 0x80 or more, so they have to be compared as unsigned. What
    // counts is passed on whole, so " x " keeps its blanks. The logged line adds a quote only at
    // an end that lacks one, while the argument stays as given.
    const std::vector<ExtraCase> cases = {
        {"", "", "", {}},
        {" \t\r\n", "  ", "", {}},
        {"\x1f", "\x01", "", {}},
        {"photo.jpg", "/out/", " \"photo.jpg\" \"/out/\"", {"photo.jpg", "/out/"}},
        {"", "/out/", " \"/out/\"", {"/out/"}},
        {" x ", "", " \" x \"", {" x "}},
        {"\"q\"", "", " \"q\"", {"\"q\""}},
        {"\"open", "", " \"open\"", {"\"open"}},
        {"close\"", "", " \"close\"", {"close\""}},
        {"\x7f", "", " \"\x7f\"", {"\x7f"}},
        {"照片", "", " \"照片\"", {"照片"}},
    };
    // Exit code 1 makes each run log its line, which is where the quoting shows.
    Bench.Install("unrar", {1, "", ""});
    std::string expected;
    for (const ExtraCase& c : cases) {
        SCOPED_TRACE(c.FileMask + "|" + c.Dest);
        // Dest is passed before FileMask, yet the mask comes first in the line and in the
        // arguments.
        EXPECT_FALSE(Packer.RunUnRar("t", TestSwitches(Password), Archive, c.Dest, c.FileMask));
        Args argv{"t", "-hp", Archive};
        argv.insert(argv.end(), c.ArgvTail.begin(), c.ArgvTail.end());
        EXPECT_EQ(Bench.Calls("unrar"), argv);
        // UnRarLine ends with a blank and a filled tail starts with one, so two blanks stand
        // before the first extra argument.
        expected += LogLine("TQoltCompress.UnRar Command:[" + UnRarLine() + c.RenderedTail +
                            "], ExitCode:[1], RarMsg:[]");
    }
    EXPECT_EQ(Log.Lines(), expected);
}

TEST_F(PicCompressTest, SwitchTextsAsTheLinesShowThem) {
    EXPECT_EQ(ArchiverSwitches("pw", false).Render(), " -m3  -hppw -rr5p  -ep ");
    EXPECT_EQ(ArchiverSwitches("pw", true).Render(), " -m3  -hppw -rr5p  -r -ep1 ");
    EXPECT_EQ(TestSwitches("pw").Render(), " -hppw");
}

// While standard output is /dev/full, the run log's console output throws from
// inside the tool run, which exercises the exception lines.
class BrokenConsole {
  public:
    BrokenConsole() {
        // Text buffered so far goes to the real output before descriptor 1 changes.
        std::fflush(stdout);
        Saved = dup(STDOUT_FILENO);
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        dup2(full, STDOUT_FILENO);
        close(full);
        // The file output stays on, as the tests read the lines back from the file.
        RunLog().Config().Outputs = LogOutputFile | LogOutputConsole;
        SetConsoleBuild(true);
    }
    ~BrokenConsole() {
        SetConsoleBuild(false);
        RunLog().Config().Outputs = LogOutputFile;
        std::fflush(stdout);
        // A failed write leaves the stream's error flag set, which would otherwise still be seen
        // after the real output is back.
        std::clearerr(stdout);
        dup2(Saved, STDOUT_FILENO);
        close(Saved);
    }

  private:
    int Saved = -1;
};

// A write to /dev/full fails with ENOSPC; building the same exception gives the platform's own
// wording of that error.
std::string ConsoleFailure() {
    return std::system_error(ENOSPC, std::generic_category(), "run log console output").what();
}

TEST_F(PicCompressTest, ArchiverExceptionLine) {
    Bench.Install("rar", {6, "out", ""});
    bool result = true;
    {
        // The block ends before the checks, so that their messages reach the real output.
        BrokenConsole console;
        result = Packer.Compress(Folder, Archive, false);
    }
    EXPECT_FALSE(result);
    // The file gets the result line before the console throws, so both stand in the log: first the
    // exit code, then the exception.
    EXPECT_EQ(Log.Lines(),
              LogLine("TQoltCompress.Rar Command:[" + RarLine() + "], ExitCode:[6], RarMsg:[out]") +
                  LogLine("TQoltCompress.Rar Command:[" + RarLine() + "], Message:[" +
                          ConsoleFailure() + "]"));
    EXPECT_EQ(Bench.Calls("unrar"), std::nullopt);
}

TEST_F(PicCompressTest, TestExceptionLineAndNoSuccessWithoutAFinishedTest) {
    Bench.Install("rar", {0, "", ""});
    Bench.Install("unrar", {6, "", ""});
    bool result = false;
    {
        BrokenConsole console;
        result = Packer.Compress(Folder, Archive, false);
    }
    EXPECT_EQ(Log.Lines(), LogLine("TQoltCompress.UnRar Command:[" + UnRarLine() +
                                   "], ExitCode:[6], RarMsg:[]") +
                               LogLine("TQoltCompress.UnRar Command:[" + UnRarLine() +
                                       "], Message:[" + ConsoleFailure() + "]"));
    // The second failure escapes the test run, but an archive whose test never
    // finished is not reported as made, and the error is kept for the reason.
    EXPECT_FALSE(result);
    // The failure keeps both the exit code of the finished process and the console error that came
    // after it.
    EXPECT_EQ(Packer.LastFailure().Which, ToolFailure::Tool::Tester);
    EXPECT_EQ(Packer.LastFailure().ExitCode, 6);
    EXPECT_EQ(Packer.LastFailure().Error, ConsoleFailure());
}

TEST_F(PicCompressTest, OptInPutsThePasswordBackIntoTheArguments) {
    Bench.Install("rar", {});
    Bench.Install("unrar", {});
    ToolRunSettings settings;
    settings.PasswordOnCommandLine = true;
    Packer.Configure(settings);
    EXPECT_TRUE(Packer.Compress(Folder, Archive, false));
    EXPECT_EQ(Bench.Calls("rar"),
              (Args{"a", "-m3", "-hp" + Password, "-rr5p", "-ep", Archive, Folder}));
    EXPECT_EQ(Bench.Calls("unrar"), (Args{"t", "-hp" + Password, Archive}));
    // An empty string, not nullopt: the tool ran and found nothing on its input.
    EXPECT_EQ(Bench.Input("rar"), "");
    EXPECT_EQ(Bench.Input("unrar"), "");
}

TEST_F(PicCompressTest, EachRunIsAnnouncedAndItsPercentagesFollowed) {
    // Backspaces wipe each figure before the next, so 5, 60 and 100 have to be picked out from
    // between them.
    Bench.Install("rar", {0, "Adding a.jpg \b\b\b\b  5%\b\b\b\b 60%\b\b\b\b  OK \n", ""});
    Bench.Install("unrar", {0, "Testing \b\b\b\b100%\n", ""});
    std::vector<std::string> seen;
    ToolRunSettings settings;
    auto name = [](RunPhase phase) { return phase == RunPhase::Packing ? "pack" : "test"; };
    // The callbacks hold seen and name by reference, so both have to outlive the Compress call.
    settings.Starting = [&](RunPhase phase) { seen.push_back(std::string(name(phase))); };
    settings.Percent = [&](RunPhase phase, int percent) {
        seen.push_back(std::string(name(phase)) + " " + std::to_string(percent));
    };
    Packer.Configure(settings);
    EXPECT_TRUE(Packer.Compress(Folder, Archive, false));
    // Output arrives in pieces of any size, so 5 may come together with 60.
    std::erase(seen, "pack 5");
    // An entry without a number comes from Starting, so each run is announced before its first
    // percentage, and testing begins after the last one of packing.
    EXPECT_EQ(seen, (std::vector<std::string>{"pack", "pack 60", "test", "test 100"}));
}

}  // namespace
}  // namespace qolt
