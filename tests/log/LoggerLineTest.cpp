/*
 * Checks the text of single log lines and where they go: file, console or debugger output, the
 * last being standard error. Most tests use Emit, which captures standard error around one
 * LogWrite and returns what was printed. Together they fix the order of work in LogWrite: outputs
 * and level mask are consulted first, then the message is formatted, and after that the outputs
 * are written, console before debugger. The console switch set by SetConsoleBuild lies outside the
 * logger, so tests that turn it on turn it off again.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "FixedEnvironment.h"
#include "TempDir.h"
#include "log/qoltLogger.h"

namespace qolt {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// A logger that sends lines to the debugger output (standard error) only.
class LoggerLine : public testing::Test {
  protected:
    LoggerLine() {
        Logger.SetEnvironment(Env.Get());
        Logger.Config().Outputs = LogOutputDebugger;
    }
    // The format must fit its arguments unless the line is filtered out: an exception from
    // LogWrite would skip GetCapturedStderr and leave the capture running.
    std::string Emit(int32_t level, std::string_view format, const LogArgs& args) {
        CaptureStderr();
        Logger.LogWrite(level, format, args);
        return GetCapturedStderr();
    }
    test::FixedEnvironment Env;
    TqoltLogger Logger;
};

TEST_F(LoggerLine, IsExactToTheCharacter) {
    EXPECT_EQ(Emit(1, "TQoltCompress.Rar Command:[%s], ExitCode:[%d]", {"rar a x", 3}),
              "[24/06/15-13:45:01 123][ERR][Px01A4][Tx012C] "
              "TQoltCompress.Rar Command:[rar a x], ExitCode:[3]\r\n");
}

TEST_F(LoggerLine, FiveDigitIdentifiersKeepEveryDigit) {
    *Env.Pid = 0x1A2B3;
    *Env.Tid = 0xFFFFF;
    *Env.Time = LogTime{2009, 3, 5, 7, 4, 3, 45};
    // Four digits are a minimum width, so longer numbers are not cut. The smaller parts of the
    // time are padded: year 2009 gives 09 and 45 milliseconds give 045.
    EXPECT_EQ(Emit(1, "m", {}), "[09/03/05-07:04:03 045][ERR][Px1A2B3][TxFFFFF] m\r\n");
}

TEST_F(LoggerLine, ShowsTheLevelName) {
    // The default mask would suppress some of these levels, so every bit is set.
    Logger.Config().LevelMask = 0xFFFFFFFF;
    struct Case {
        int32_t level;
        const char* name;
    };
    // The cases sit on the edges of the ranges: 1 ERR, 2 WAN, 3 to 4 INF, 5 to 8 VBS, 9 to 16 PRF
    // and 17 to 32 DBG.
    const Case cases[] = {{1, "ERR"}, {2, "WAN"}, {3, "INF"},  {4, "INF"},  {5, "VBS"},
                          {8, "VBS"}, {9, "PRF"}, {16, "PRF"}, {17, "DBG"}, {32, "DBG"}};
    for (const auto& c : cases)
        EXPECT_EQ(Emit(c.level, "x", {}),
                  std::string("[24/06/15-13:45:01 123][") + c.name + "][Px01A4][Tx012C] x\r\n")
            << c.level;
}

TEST_F(LoggerLine, LevelOutsideTheMaskIsNotEvenFormatted) {
    ASSERT_EQ(Logger.Config().LevelMask, 7u);
    // Level 8 has no bit in common with mask 7 and is dropped before the bad argument is noticed,
    // while level 3 passes. The same bad argument at level 1 throws, which shows that the silence
    // came from the mask.
    EXPECT_EQ(Emit(8, "%d", {"not a number"}), "");
    EXPECT_EQ(Emit(3, "three", {}), "[24/06/15-13:45:01 123][INF][Px01A4][Tx012C] three\r\n");
    EXPECT_THROW(Logger.LogWrite(1, "%d", {"not a number"}), LogFormatError);
}

TEST_F(LoggerLine, OutputsZeroReturnsBeforeLookingAtTheFormat) {
    Logger.Config().Outputs = 0;
    CaptureStderr();
    CaptureStdout();
    EXPECT_NO_THROW(Logger.LogWrite(1, "%d %q", {"text"}));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(LoggerLine, FormatErrorComesBeforeAnyOutput) {
    test::TempDir dir;
    // With all three outputs on, a format error must leave each of them untouched. The file is
    // measured after Open, so its header does not count as output.
    Logger.Config().Outputs = LogOutputFile | LogOutputConsole | LogOutputDebugger;
    Logger.Config().LogFileName = dir.Str() + "qolt.log";
    ASSERT_TRUE(Logger.Open());
    const auto sizeAfterHeader = std::filesystem::file_size(Logger.Config().LogFileName);
    SetConsoleBuild(true);
    CaptureStderr();
    CaptureStdout();
    EXPECT_THROW(Logger.LogWrite(1, "%s", {}), LogFormatError);
    // Captures are collected and the console switch is reset before the checks, so that a failure
    // message is printed normally.
    const std::string out = GetCapturedStdout();
    const std::string err = GetCapturedStderr();
    SetConsoleBuild(false);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(std::filesystem::file_size(Logger.Config().LogFileName), sizeAfterHeader);
}

TEST_F(LoggerLine, TimeSeparatorComesFromTheEnvironment) {
    LogEnvironment env = Env.Get();
    // Replaces both colons of the time, while the date's slashes and the dash stay as they are.
    env.TimeSeparator = [] { return '.'; };
    Logger.SetEnvironment(env);
    EXPECT_EQ(Emit(1, "m", {}), "[24/06/15-13.45.01 123][ERR][Px01A4][Tx012C] m\r\n");
}

TEST(LoggerSystem, ShowsTheRealProcessAndThreadIdentifiers) {
    TqoltLogger logger;
    logger.Config().Outputs = LogOutputDebugger;
    CaptureStderr();
    logger.LogWrite(1, "who", {});
    const std::string line = GetCapturedStderr();
    const std::string ids = FormatLogMessage("][ERR][Px%4.4x][Tx%4.4x] who\r\n",
                                             {static_cast<int>(getpid()), gettid()});
    ASSERT_GT(line.size(), ids.size());
    EXPECT_EQ(line.substr(line.size() - ids.size()), ids);
    // The real clock cannot be predicted, so just the length of its part is checked: one bracket
    // plus 21 characters, as in "24/06/15-13:45:01 123".
    EXPECT_EQ(line.size(), 1 + 21 + ids.size()) << line;
}

TEST(LoggerConsole, WindowBuildWritesNothingToTheConsole) {
    TqoltLogger logger;
    // The FixedEnvironment is a temporary that is gone after this statement, so what Get returns
    // must not refer back to it.
    logger.SetEnvironment(test::FixedEnvironment().Get());
    logger.Config().Outputs = LogOutputConsole;
    SetConsoleBuild(false);
    CaptureStdout();
    CaptureStderr();
    logger.LogWrite(1, "quiet", {});
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(LoggerConsole, ConsoleBuildPrintsTheLineAndAnEmptyLine) {
    TqoltLogger logger;
    logger.SetEnvironment(test::FixedEnvironment().Get());
    logger.Config().Outputs = LogOutputConsole;
    SetConsoleBuild(true);
    CaptureStdout();
    logger.LogWrite(1, "loud", {});
    const std::string out = GetCapturedStdout();
    SetConsoleBuild(false);
    // The line brings its own line end, and the console output adds a second one, which shows as
    // an empty line.
    EXPECT_EQ(out, "[24/06/15-13:45:01 123][ERR][Px01A4][Tx012C] loud\r\n\r\n");
}

TEST(LoggerConsole, FailedConsoleWriteIsRaisedAndSkipsTheDebugger) {
    TqoltLogger logger;
    logger.SetEnvironment(test::FixedEnvironment().Get());
    logger.Config().Outputs = LogOutputConsole | LogOutputDebugger;
    SetConsoleBuild(true);
    // Text still buffered must reach the real standard output before the descriptor is switched,
    // or it would be lost in /dev/full.
    std::fflush(stdout);
    const int savedStdout = dup(STDOUT_FILENO);
    // Writes to /dev/full fail with "no space left on device", which gives a dependable console
    // error.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    ASSERT_GE(savedStdout, 0);
    dup2(full, STDOUT_FILENO);
    close(full);
    CaptureStderr();
    bool raised = false;
    try {
        logger.LogWrite(1, "lost", {});
    } catch (const std::system_error&) {
        raised = true;
    }
    const std::string err = GetCapturedStderr();
    // The failed write leaves the error flag of stdout set. It is cleared and the saved descriptor
    // is put back, so that later output from the test program works again.
    std::clearerr(stdout);
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);
    SetConsoleBuild(false);
    EXPECT_TRUE(raised);
    EXPECT_EQ(err, "");
}

TEST(RunLogDefault, FormatsButWritesNothingAnywhere) {
    test::TempDir dir;
    const auto previous = std::filesystem::current_path();
    // The run log was not opened, and its default file name is relative. A file created by mistake
    // would appear in this empty directory.
    std::filesystem::current_path(dir.Path());
    CaptureStdout();
    CaptureStderr();
    RunLogError("TQoltCompress.Rar Command:[%s], ExitCode:[%d], RarMsg:[%s]",
                {std::string("rar a"), 9, std::string("out")});
    const std::string out = GetCapturedStdout();
    const std::string err = GetCapturedStderr();
    std::filesystem::current_path(previous);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    EXPECT_FALSE(RunLog().IsOpen());
    EXPECT_EQ(RunLog().Config().Outputs, 1u);
    // The line is built even so: a format that does not fit is reported.
    EXPECT_THROW(RunLogError("%d", {"x"}), LogFormatError);
}

}  // namespace
}  // namespace qolt
