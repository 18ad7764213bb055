// photopack-cli as a black box, with stand-in tools beside a copy of the program;
// the cases that need a pseudo terminal or "/" are in CliPosixTest.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CliRun.h"
#include "JpegFixtures.h"
#include "LoggedToolLines.h"
#include "PackerFixtures.h"
#include "check/ScanFolder.h"
#include "packer/ArchivePassword.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

using test::MakeJpeg;
using test::MakePng;
using test::ProgramRun;
using test::ReadFile;
using test::RunProgram;
using test::RunSpec;
using test::StandIn;
using test::ToolBench;
using test::Utf8Path;
using test::WithLineFeeds;
using test::WriteFile;

namespace fs = std::filesystem;

// 22 lower case letters and digits, the form the program takes without a notice;
// OddPasswordWarnsOnStandardError tries another form.
const std::string Password = "k3j2c3o6f4l4e1q5m9x2al";
const std::string RealCli =
    std::string(QOLT_OUT_DIR) + PathDelim + "photopack-cli" + ExecutableSuffix;

// Drops a carriage return only where a line feed follows it: "a\r\nb" becomes "a\nb", while a lone
// "\r" stays and still shows up in a comparison.
std::string WithLf(std::string text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// The sizes are compared first, because the subtraction would wrap around for a text shorter than
// the tail.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A tool start that Windows refused for a moment (a scanner, a loaded machine)
// and that was tried again is logged on standard error; these tests look at
// everything else there.
std::string WithoutStartRetries(const std::string& err) {
    std::string kept;
    size_t from = 0;
    while (from < err.size()) {
        size_t end = err.find('\n', from);
        // The line keeps its line feed, and a last line without one runs to the end of the text,
        // so the kept lines join up exactly as they were written.
        end = end == std::string::npos ? err.size() : end + 1;
        const std::string line = err.substr(from, end - from);
        // All three marks must stand on the same line. A start error that was not tried again is
        // kept, and the tests still see it.
        const bool retried = line.find("] RunCommand Program:[") != std::string::npos &&
                             line.find("], StartError:[") != std::string::npos &&
                             line.find(", trying again") != std::string::npos;
        if (!retried) kept += line;
        from = end;
    }
    return kept;
}

// The run with the console's line ends read as line feeds.
ProgramRun Lf(ProgramRun run) {
    run.Out = WithLineFeeds(run.Out);
    run.Err = WithoutStartRetries(WithLineFeeds(run.Err));
    return run;
}

// Good holds one JPEG that passes, Failing adds a PNG that does not, and Empty has no file at all.
enum class FolderKind { Good, Failing, Empty };

// Gives each test its own bench, with a rar and an unrar that succeed. A test that needs a tool to
// behave otherwise installs it again before it calls Run. Afterwards Bench.Calls tells the
// arguments a tool was given, or nullopt when it did not run, and Bench.Input tells what it read
// on standard input.
class CliTest : public ::testing::Test {
  public:
    CliTest() {
        // A copy, because the program looks for its archive-password file in its own directory and
        // one test writes that file there.
        fs::copy_file(Utf8Path(RealCli), Utf8Path(Cli));
        Bench.Install("rar", {.ArchiveBytes = "RAR"});
        Bench.Install("unrar", {});
    }

    // Returns the path with its closing delimiter, so that file names can be appended to it. The
    // archive of such a folder lands beside it, under the bench's root: "批次01" gives "批次01.uif".
    std::string MakeFolder(const std::string& name, FolderKind kind) {
        const std::string dir = Bench.Root() + name + PathDelim;
        fs::create_directories(Utf8Path(dir));
        if (kind == FolderKind::Good || kind == FolderKind::Failing)
            WriteFile(dir + "考生001.jpg", MakeJpeg({}));
        if (kind == FolderKind::Failing) WriteFile(dir + "考生002.png", MakePng());
        return dir;
    }

    // Sets the password unless env says otherwise: an entry there replaces it, and an entry
    // without a value takes the variable away.
    ProgramRun Run(std::vector<std::string> args,
                   std::map<std::string, std::optional<std::string>> env = {}) {
        RunSpec request;
        request.Argv = {Cli};
        request.Argv.insert(request.Argv.end(), args.begin(), args.end());
        request.Env = {{"QOLT_ARCHIVE_PASSWORD", Password}};
        // Assigned and not inserted, as an insert would leave the default password in place.
        for (auto& [name, value] : env) request.Env[name] = value;
        return Lf(RunProgram(request));
    }

    // The report as the library writes it for the folder, with line feeds.
    static std::string InProcessReport(const std::string& folder, PackResult result) {
        // Checks the folder in this process and writes the report from that session, so the
        // expected text follows the real checks. The result has to be passed in, because nothing
        // is packed here.
        CheckSession session;
        const std::string dir = ScanFolder(session, folder);
        MemoryReportView view;
        // The closing delimiter is cut off before ".uif" goes on. A pack that was not attempted
        // has no archive, so its path is cleared below.
        PackOutcome outcome{result, dir.substr(0, dir.size() - 1) + ".uif", ""};
        if (result == PackResult::NotAttempted) outcome.ArchivePath.clear();
        WriteReport(session, outcome, view);
        return WithLf(view.Text());
    }

    // Must be declared before Cli, whose initializer asks it for the program directory; members
    // are built in the order of their declaration.
    ToolBench Bench;
    std::string Cli = Bench.ProgramDir() + "photopack-cli" + ExecutableSuffix;
};

// The two smoke tests run the program where it was built, with no bench and no password set up.
TEST(CliSmoke, Version) {
    RunSpec request;
    request.Argv = {RealCli, "--version"};
    const ProgramRun run = Lf(RunProgram(request));
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, std::string("photopack-cli ") + PROJECT_VERSION + "\n");
    EXPECT_EQ(run.Err, "");
}

TEST(CliSmoke, Help) {
    RunSpec request;
    request.Argv = {RealCli, "--help"};
    const ProgramRun run = Lf(RunProgram(request));
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out.rfind("Usage: photopack-cli [options] FOLDER...\n", 0), 0u) << run.Out;
    EXPECT_EQ(run.Err, "");
    // --fix is found where a reader looks: among the usage lines, the options
    // and the exit statuses.
    const size_t options = run.Out.find("\nOptions:\n");
    // The colon keeps this from matching "Exit status with --fix: ", which is looked for on its
    // own below.
    const size_t exitStatus = run.Out.find("\nExit status: ");
    ASSERT_NE(options, std::string::npos) << run.Out;
    ASSERT_NE(exitStatus, std::string::npos) << run.Out;
    // Each text must begin between From and To, so that a mention in another section does not
    // count. In the first entry To lies one past the first line feed, so a --fix usage that comes
    // only after another usage line fails.
    const struct {
        std::string Text;
        size_t From, To;
    } places[] = {
        {"\n       photopack-cli --fix FOLDER\n", 0, run.Out.find('\n') + 1},
        {"\n  --fix FOLDER  ", options, run.Out.find("\n\n", options + 1)},
        {"\nExit status with --fix: ", exitStatus, run.Out.size()},
        {"\n       photopack-cli [options] --each PARENT\n", 0, run.Out.find("\nChecks ")},
        {"\n  --each        ", options, run.Out.find("\n\n", options + 1)},
        {" (with --each every site) packed", exitStatus, run.Out.size()},
    };
    for (const auto& place : places) {
        const size_t at = run.Out.find(place.Text, place.From);
        EXPECT_TRUE(at != std::string::npos && at <= place.To) << place.Text << " in\n" << run.Out;
    }
}

// An unknown option, a bad colour, an empty name or no folder at all has to end the run before any
// folder is packed, even when a good folder is named on the same command line.
TEST_F(CliTest, UsageErrorsRunNothing) {
    const std::string folder = MakeFolder("批次01", FolderKind::Good);
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", folder},
        {"--color=sometimes", folder},
        {""},
        {folder, ""},
        {"--color=never", "", folder},
        {"-x"},
        {"--"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ProgramRun run = Run(args);
        EXPECT_EQ(run.Status, 64);
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find("Try 'photopack-cli --help'"), std::string::npos) << run.Err;
    }
    // Looked at once, after the loop, since a rar started by any of the cases would show here.
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
    // This is where the archive would land if an empty name were taken for the root folder.
    EXPECT_FALSE(fs::exists("/.uif"));
}

// RarExit holds for all folders of a case, but it counts only for those that get as far as rar,
// which are the good ones.
struct StatusCase {
    std::string Name;
    std::vector<FolderKind> Folders;
    int RarExit;
    int Expected;
};

// A failed pack (2) outranks a folder that was not attempted (1), which outranks success (0).
// Mixed cases come in both orders, so that neither the first nor the last folder decides: {Good,
// Empty} with rar ending in 9 gives 2 and 1, {Failing, Good} gives 1 and 2, and both must end in
// 2.
TEST(CliExitStatus, WorstFolderDecides) {
    using K = FolderKind;
    const std::vector<StatusCase> cases = {
        {"packed", {K::Good}, 0, 0},
        {"failed photo", {K::Failing}, 0, 1},
        {"no photo", {K::Empty}, 0, 1},
        {"pack failed", {K::Good}, 9, 2},
        {"packed and not attempted", {K::Good, K::Failing}, 0, 1},
        {"not attempted and packed", {K::Empty, K::Good}, 0, 1},
        {"pack failed wins", {K::Good, K::Empty}, 9, 2},
        {"pack failed wins after", {K::Failing, K::Good}, 9, 2},
        {"all packed", {K::Good, K::Good}, 0, 0},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fixture built by hand: TestBody is pure virtual in the base class and needs a body
        // before an object can be made. Every case gets a new bench this way, free of the archives
        // and calls of the case before.
        struct Fresh : CliTest {
            void TestBody() override {}
        } bench;
        bench.Bench.Install("rar", {.ExitCode = c.RarExit, .ArchiveBytes = "RAR"});
        std::vector<std::string> args;
        for (size_t i = 0; i < c.Folders.size(); ++i)
            args.push_back(bench.MakeFolder("批次" + std::to_string(i), c.Folders[i]));
        const ProgramRun run = bench.Run(args);
        EXPECT_EQ(run.Status, c.Expected) << run.Out << run.Err;
        // The heading line belongs to runs with several folders; with a single one the report
        // stands alone.
        if (c.Folders.size() > 1) {
            EXPECT_EQ(run.Out.rfind("==> " + args[0] + " <==\n", 0), 0u);
        }
    }
}

// The expected report is spelled out here, because InProcessReport would change along with the
// library and hide a change in the wording.
TEST_F(CliTest, PackedFolderPrintsTheReportWithLineFeeds) {
    const std::string folder = MakeFolder("批次01", FolderKind::Good);
    const ProgramRun run = Run({folder});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
    const std::string archive = Bench.Root() + "批次01.uif";
    EXPECT_EQ(run.Out,
              "\n\n检查结果:\n未通过检查文件数 ( 0 )     警告文件数 ( 0 )     "
              "通过检查文件数 ( 1 )     \n" +
                  std::string(ReportSeparator) +
                  "\n压包结果:\n压包成功！\n照片检查通过，对照片文件夹压包任务完成。\n"
                  "生成的文件路径:  " +
                  archive + "\n");
    EXPECT_EQ(ReadFile(archive), "RAR");
    // The tester gets a bare "-hp" and reads the password as a line on its standard input, so the
    // password does not appear among its arguments.
    EXPECT_EQ(Bench.Calls("unrar"), (std::vector<std::string>{"t", "-hp", archive}));
    EXPECT_EQ(Bench.Input("unrar"), Password + "\n");
}

// A report that cannot be written (a full disk, here /dev/full) is said on
// standard error, and the exit status is no success, packed or not.
TEST_F(CliTest, AReportThatCannotBeWrittenIsNoSuccess) {
    const std::string good = MakeFolder("批次04", FolderKind::Good);
    const std::string failing = MakeFolder("批次05", FolderKind::Failing);
    // The failing folder would end with 1 if its report could be written; the 2 shows that the
    // lost output outranks it.
    const struct {
        std::vector<std::string> Args;
        int Status;
    } cases[] = {{{"--version"}, 2}, {{"--help"}, 2}, {{good}, 2}, {{failing}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.front());
        RunSpec request;
        // The shell only redirects. "$0" is Cli and "$@" the arguments after it, and exec puts the
        // program in the shell's place, so the status and the standard error are the program's
        // own.
        request.Argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full", Cli};
        request.Argv.insert(request.Argv.end(), c.Args.begin(), c.Args.end());
        request.Env = {{"QOLT_ARCHIVE_PASSWORD", Password}};
        const ProgramRun run = RunProgram(request);
        EXPECT_EQ(run.Status, c.Status);
        EXPECT_EQ(run.Err,
                  "photopack-cli: cannot write to standard output: No space left on device\n");
    }
    // The archive itself was made and tested: only its report is lost.
    EXPECT_EQ(ReadFile(Bench.Root() + "批次04.uif"), "RAR");
}

TEST_F(CliTest, NotAttemptedReportMatchesTheLibrary) {
    const std::string folder = MakeFolder("批次02", FolderKind::Failing);
    const ProgramRun run = Run({folder});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, InProcessReport(folder, PackResult::NotAttempted));
    // The comparison above would also hold if both reports lacked the failed photo, so its entry
    // is looked for separately.
    EXPECT_NE(run.Out.find("检查不通过：\n1) "), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find('\r'), std::string::npos);
    EXPECT_EQ(run.Out.find('\x1b'), std::string::npos);
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
}

// The run log's line goes to standard error, one line with the tool's line
// breaks shown as "?"; standard output holds the report and nothing else.
TEST_F(CliTest, FailedToolRunLogsItsMaskedLineOnStandardError) {
    Bench.Install("rar", {9, "boom\nbang\n"});
    const std::string folder = MakeFolder("批次03", FolderKind::Good);
    const std::string archive = Bench.Root() + "批次03.uif";
    const ProgramRun run = Run({folder});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, InProcessReport(folder, PackResult::Failed));
    const std::string message = "] TQoltCompress.Rar Command:[" +
                                test::LoggedRarLine(Bench.ToolDir(), archive, folder) +
                                "], ExitCode:[9], RarMsg:[boom?bang?]\n";
    EXPECT_EQ(run.Err.rfind("[", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find("][ERR][Px"), std::string::npos);
    const size_t line = run.Err.find(message);
    ASSERT_NE(line, std::string::npos) << run.Err;
    // With no line feed ahead of it, the message stands on the first line of the log, together
    // with its prefix.
    EXPECT_EQ(run.Err.substr(0, line).find('\n'), std::string::npos) << "one line: " << run.Err;
    EXPECT_EQ(run.Err.find('\r'), std::string::npos);
    EXPECT_EQ(run.Out.find(Password), std::string::npos);
    EXPECT_EQ(run.Err.find(Password), std::string::npos);
    // A failed pack leaves nothing to test, so unrar is not started.
    EXPECT_EQ(Bench.Calls("unrar"), std::nullopt);
}

TEST_F(CliTest, MissingPasswordIsExplainedAndNothingRuns) {
    const std::string folder = MakeFolder("批次04", FolderKind::Good);
    // The nullopt removes the variable even when the test process has it in its own environment.
    const ProgramRun run = Run({folder}, {{"QOLT_ARCHIVE_PASSWORD", std::nullopt}});
    EXPECT_EQ(run.Status, 2);
    // Standard error holds two texts: first the log line, which names the full path of the
    // password file, and at the very end the message for the user.
    EXPECT_TRUE(
        EndsWith(run.Err,
                 "\nphotopack-cli: 未设置压包密码：请管理员设置环境变量 "
                 "QOLT_ARCHIVE_PASSWORD，或在程序目录的 archive-password 文件中写入密码。\n"))
        << run.Err;
    EXPECT_EQ(run.Err.rfind("[", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find("] ArchivePassword missing: set QOLT_ARCHIVE_PASSWORD or " +
                           Bench.ProgramDir() + "archive-password\n"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Out, InProcessReport(folder, PackResult::Failed));
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
    EXPECT_FALSE(fs::exists(Utf8Path(Bench.Root() + "批次04.uif")));
}

TEST_F(CliTest, PasswordFileBesideTheProgram) {
    WriteFile(Bench.ProgramDir() + "archive-password", Password + "\n");
    const std::string folder = MakeFolder("批次05", FolderKind::Good);
    const ProgramRun run = Run({folder}, {{"QOLT_ARCHIVE_PASSWORD", std::nullopt}});
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    // The line feed that ends the file is not part of the password; if it were, rar would read two
    // of them here.
    EXPECT_EQ(Bench.Input("rar"), Password + "\n");
}

// Said first, before any tool can show the password to other local users.
TEST_F(CliTest, ThePasswordOnTheCommandLineIsWarnedOfBeforeAnything) {
    const std::string folder = MakeFolder("批次07", FolderKind::Good);
    const ProgramRun run = Run({folder}, {{"QOLT_PASSWORD_ON_COMMAND_LINE", "1"}});
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_EQ(run.Err.rfind("photopack-cli: " + PasswordOnCommandLineNotice(), 0), 0u) << run.Err;
    const size_t first = run.Err.find(PasswordOnCommandLineNotice());
    EXPECT_EQ(run.Err.find(PasswordOnCommandLineNotice(), first + 1), std::string::npos)
        << "said twice";
    // With this variable set the password stands in rar's third argument, right behind "-hp"; in
    // PasswordFileBesideTheProgram rar reads it from standard input.
    EXPECT_EQ(Bench.Calls("rar")->at(2), "-hp" + Password);
}

// The password here is 8 characters long, with capitals and a space. That brings a notice but does
// not stop the pack, and rar must read it unchanged, space included.
TEST_F(CliTest, OddPasswordWarnsOnStandardError) {
    const std::string folder = MakeFolder("批次06", FolderKind::Good);
    const ProgramRun run = Run({folder}, {{"QOLT_ARCHIVE_PASSWORD", "Odd Pass"}});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "photopack-cli: 注意：压包密码不是 22 位小写字母和数字，将按原样使用。\n");
    EXPECT_EQ(run.Out.find("Odd Pass"), std::string::npos);
    EXPECT_EQ(run.Out.find("WAN"), std::string::npos);
    EXPECT_EQ(Bench.Input("rar"), "Odd Pass\n");
}

// Takes out colour sequences, which end in "m": i jumps from the escape character to that "m" and
// the loop's own step goes past it, so "\x1b[31mX\x1b[0m" leaves "X".
std::string WithoutEscapes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b') {
            i = text.find('m', i);
            continue;
        }
        out += text[i];
    }
    return out;
}

// A bare --color means always, and no option at all means colour only on a terminal. The folder
// has a failing photo, so red is due both in the check part and in the pack result.
TEST_F(CliTest, ColourOnRequest) {
    const std::string folder = MakeFolder("批次07", FolderKind::Failing);
    const ProgramRun always = Run({"--color=always", folder});
    const ProgramRun bare = Run({"--color", folder});
    const ProgramRun never = Run({"--color=never", folder});
    const ProgramRun automatic = Run({folder});
    EXPECT_EQ(always.Status, 1);
    EXPECT_NE(always.Out.find("\x1b[31m检查不通过：\x1b[0m\n\x1b[31m1) "), std::string::npos)
        << always.Out;
    EXPECT_NE(always.Out.find("\n\x1b[31m压包失败！\x1b[0m\n"), std::string::npos);
    EXPECT_NE(always.Out.find("\n建议调整相片的比例为390*567,大小小于1024KB后重新压包。\n"),
              std::string::npos);
    EXPECT_EQ(bare.Out, always.Out);
    EXPECT_EQ(never.Out.find('\x1b'), std::string::npos);
    EXPECT_EQ(automatic.Out, never.Out);  // a file is not a terminal
    // Colour may add escapes but must not change a word of the report.
    EXPECT_EQ(WithoutEscapes(always.Out), never.Out);
}

// Both streams share the terminal, so one text shows the order of status line and report. The run
// is not passed through Lf, because the carriage returns are part of what is checked.
TEST_F(CliTest, OnATerminalColoursAndAStatusLineClearedBeforeTheReport) {
    const std::string folder = MakeFolder("批次08", FolderKind::Good);
    // With the photo from MakeFolder this makes five, the total that the status line shows as
    // "/5".
    for (int i = 2; i <= 5; ++i)
        WriteFile(folder + "考生00" + std::to_string(i) + ".jpg", MakeJpeg({}));
    RunSpec request;
    request.Argv = {Cli, "批次08"};
    request.Env = {{"QOLT_ARCHIVE_PASSWORD", Password}};
    request.WorkingDir = Bench.Root();
    request.OnTerminal = true;
    const ProgramRun run = RunProgram(request);
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(run.Terminal.find("\x1b[34m压包成功！\x1b[0m"), std::string::npos) << run.Terminal;
    // Each drawing starts at the line's start and clears it; the last one is wiped.
    const std::string status = "\r\x1b[K正在检查 批次08  ";
    const size_t first = run.Terminal.find(status);
    ASSERT_NE(first, std::string::npos) << run.Terminal;
    EXPECT_NE(run.Terminal.find("/5 个文件  ", first), std::string::npos) << run.Terminal;
    EXPECT_NE(run.Terminal.find(" MB  ", first), std::string::npos);
    // The report's two empty first lines, then its tally, right after the wipe.
    const size_t report = run.Terminal.find("\r\x1b[K\r\n\r\n检查结果:");
    ASSERT_NE(report, std::string::npos) << run.Terminal;
    // A drawing after the wipe would land in the middle of the report.
    EXPECT_EQ(run.Terminal.find("正在", report), std::string::npos);

    // The same folder with standard error going to a file: no status line may be written there.
    const ProgramRun piped = Run({folder});
    EXPECT_EQ(piped.Err, "");
}

TEST_F(CliTest, RelativeFoldersAreTakenFromTheWorkingDirectory) {
    MakeFolder("批次09", FolderKind::Good);
    // The name begins with a dash and holds a space and a quote. It is passed after "--" and with
    // "./" in front, and has to reach rar as one argument.
    MakeFolder("-批 次\"10", FolderKind::Good);
    RunSpec request;
    request.Argv = {Cli, "批次09", "--", "./-批 次\"10/"};
    request.Env = {{"QOLT_ARCHIVE_PASSWORD", Password}};
    request.WorkingDir = Bench.Root();
    const ProgramRun run = RunProgram(request);
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_EQ(ReadFile(Bench.Root() + "批次09.uif"), "RAR");
    EXPECT_EQ(ReadFile(Bench.Root() + "-批 次\"10.uif"), "RAR");
    // The last argument rar was given is the full path of the second folder: "./" is gone, the
    // working directory stands in front and the closing delimiter is kept.
    EXPECT_EQ(Bench.Calls("rar")->back(), Bench.Root() + "-批 次\"10/");

    request.Argv = {Cli, "-批 次\"10"};
    EXPECT_EQ(RunProgram(request).Status, 64);  // without "--" it is an option
}

TEST_F(CliTest, MissingFolderIsNamedOnStandardError) {
    const ProgramRun run = Run({Bench.Root() + "不在此处"});
    // The exact status is left open, as the report may close either with a failed pack or with one
    // that was not attempted.
    EXPECT_NE(run.Status, 0);
    EXPECT_EQ(run.Err.rfind("photopack-cli: ", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find(Bench.Root() + "不在此处\n"), std::string::npos) << run.Err;
    EXPECT_TRUE(EndsWith(run.Out, "压包结果:\n压包失败！\n") ||
                EndsWith(run.Out, "程序未对所选照片文件夹进行压包。\n"))
        << run.Out;
    EXPECT_EQ(run.Out.find("不在此处"), std::string::npos) << "only the report on standard output";
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
}

TEST_F(CliTest, RootFolderIsRefused) {
    const ProgramRun run = Run({"/"});
    // The root holds no photos, so this is normally not attempted; never packed either way.
    EXPECT_NE(run.Status, 0);
    EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
    // The root's path without its delimiter is empty, so an archive named after it would be
    // "/.uif".
    EXPECT_FALSE(fs::exists("/.uif"));
}

}  // namespace
}  // namespace qolt
