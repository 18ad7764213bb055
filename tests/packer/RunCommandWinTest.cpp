// RunCommand on Windows, driving win_runner_child.exe (its path comes from CMake).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "WinTempDir.h"
#include "log/qoltLogger.h"
#include "packer/CommandLineQuoting_win.h"
#include "packer/RunCommand.h"
#include "platform/SharingRetry_win.h"
#include "platform/WidePath_win.h"

#ifndef QOLT_WIN_RUNNER_CHILD
#error "QOLT_WIN_RUNNER_CHILD must name the child program"
#endif

namespace qolt {
namespace {

// The mode is the child's first argument. Tests append whatever else that mode needs to the
// returned command.
ProcessCommand Child(const char* mode) {
    ProcessCommand command(QOLT_WIN_RUNNER_CHILD);
    command.Layout(" ").Arg(mode);
    return command;
}

// The defaults describe a run that never started, so a result counts as success only if RunCommand
// filled it in.
struct Ran {
    bool Ok = false;
    std::string Output;
    int32_t Exit = -1;
    RunEnd End = RunEnd::NotStarted;
};

// Ok is the return value of RunCommand. Exit alone cannot tell a failed start from a child that
// ended, so tests look at End as well.
Ran RunChild(const ProcessCommand& command, const RunOptions& options = {}) {
    Ran ran;
    ran.Ok = RunCommand(command, SW_HIDE, ran.Output, ran.Exit, options, &ran.End);
    return ran;
}

TEST(WindowsRunner, QuotesArgumentsByTheMicrosoftRules) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"plain", L"plain"},
        {L"", L"\"\""},
        {L"with space", L"\"with space\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"C:\\dir\\", L"C:\\dir\\"},
        {L"C:\\my dir\\", L"\"C:\\my dir\\\\\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
        {L"tab\there", L"\"tab\there\""},
    };
    for (const auto& [argument, quoted] : cases) EXPECT_EQ(QuoteArgument(argument), quoted);
}

// What the child's C runtime reads back is exactly what was given.
TEST(WindowsRunner, ArgumentsArriveExactly) {
    // Mixes non-ASCII text, blanks, quotes, trailing backslashes and an empty string, the values
    // most easily damaged when a list is joined into one command line and split again.
    const std::vector<std::string> arguments = {
        "考生照片", "带 空格 的名字", "引号\"在中间", "尾反斜杠\\",          "C:\\有 空格\\",
        "",         "a\\\\\"b",       "-hp",          "\\\\server\\share\\", "-ep1 -r \"x\" y"};
    ProcessCommand command = Child("args");
    for (const std::string& a : arguments) command.Layout(" ").Arg(a);
    const Ran ran = RunChild(command);
    ASSERT_TRUE(ran.Ok) << ran.Output;
    EXPECT_EQ(ran.End, RunEnd::Exited);
    std::string expected;
    for (const std::string& a : arguments) expected += "[" + a + "]\n";
    // Compares the front of the output, as long as the expected text. The brackets around each
    // argument make lost blanks and empty arguments visible.
    EXPECT_EQ(ran.Output.substr(0, expected.size()), expected);
}

TEST(WindowsRunner, TheSecretGoesThroughStandardInputNotTheCommandLine) {
    // Blanks, quotes and a trailing backslash would need escaping on a command line. On standard
    // input the password arrives unescaped, followed by a single newline.
    const std::string password = "考试-Pa55 \"word\" \\";
    ProcessCommand command = Child("stdin");
    command.Layout(" ").SecretArg("-hp", password);
    const Ran ran = RunChild(command);
    ASSERT_TRUE(ran.Ok);
    EXPECT_EQ(ran.Output, password + "\n");

    // A second run lists the arguments as the child sees them: the bare prefix is there, and no
    // part of the password is.
    ProcessCommand shown = Child("args");
    shown.Layout(" ").SecretArg("-hp", password);
    const Ran args = RunChild(shown);
    ASSERT_TRUE(args.Ok);
    EXPECT_NE(args.Output.find("[-hp]\n"), std::string::npos) << args.Output;
    EXPECT_EQ(args.Output.find("Pa55"), std::string::npos) << args.Output;

    RunOptions given;
    // The length 14 counts the zero byte and the "!" behind it. The line ending and the zero must
    // come back unchanged, so the input is passed on as raw bytes.
    given.Input = std::string("given\r\nbytes\0!", 14);
    const Ran input = RunChild(Child("stdin"), given);
    EXPECT_EQ(input.Output, *given.Input);
    const Ran none = RunChild(Child("stdin"));  // NUL: at its end at once
    EXPECT_TRUE(none.Ok);
    EXPECT_EQ(none.Output, "");
}

TEST(WindowsRunner, FourMebibytesFromBothStreamsArriveWithoutDeadlock) {
    ProcessCommand command = Child("flood");
    // 2 MiB per stream, 4 MiB in total. A child blocks once a pipe is full, so the runner has to
    // keep reading while the child writes.
    command.Layout(" ").Arg(std::to_string(2 * 1024 * 1024));
    size_t pieces = 0;
    RunOptions options;
    options.OnOutput = [&](std::string_view) { ++pieces; };
    const Ran ran = RunChild(command, options);
    ASSERT_TRUE(ran.Ok);
    EXPECT_EQ(ran.Output.size(), 4u * 1024 * 1024);
    // Half of the bytes are 'e', which shows that neither stream was lost in favour of the other.
    EXPECT_EQ(std::count(ran.Output.begin(), ran.Output.end(), 'e'), 2 * 1024 * 1024);
    EXPECT_GT(pieces, 1u);
}

TEST(WindowsRunner, TheChildStartsInTheParentOfTheWindowsFolder) {
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    std::wstring parent(windows, n);
    parent.resize(parent.find_last_of(L'\\') + 1);
    const Ran ran = RunChild(Child("cwd"));
    ASSERT_TRUE(ran.Ok);
    EXPECT_EQ(ran.Output, FromWide(parent));
}

TEST(WindowsRunner, NoHandleOfOursIsInherited) {
    // TRUE makes the event inheritable, so a start that passed on every inheritable handle would
    // hand it to the child.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE event = CreateEventW(&inherit, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    ProcessCommand command = Child("handle");
    // An inherited handle has the same value in the child as in the parent, so the number is
    // enough for the child to probe it. The event stays open until the run is over, which keeps
    // that value in use.
    command.Layout(" ").Arg(std::to_string(reinterpret_cast<uintptr_t>(event)));
    const Ran ran = RunChild(command);
    CloseHandle(event);
    ASSERT_TRUE(ran.Ok);
    EXPECT_EQ(ran.Output, "closed");
}

TEST(WindowsRunner, WithheldVariablesStayBehind) {
    SetEnvironmentVariableW(L"QOLT_RUNNER_SECRET", L"s3cret");
    SetEnvironmentVariableW(L"QOLT_RUNNER_PLAIN", L"plain");
    RunOptions options;
    options.Withheld = {"qolt_runner_secret"};  // Windows names ignore case
    ProcessCommand secret = Child("env");
    secret.Layout(" ").Arg("QOLT_RUNNER_SECRET");
    EXPECT_EQ(RunChild(secret, options).Output, "<unset>");
    ProcessCommand plain = Child("env");
    plain.Layout(" ").Arg("QOLT_RUNNER_PLAIN");
    EXPECT_EQ(RunChild(plain, options).Output, "plain");
    // A null value deletes the variable, so later tests in this process do not find it.
    SetEnvironmentVariableW(L"QOLT_RUNNER_SECRET", nullptr);
    SetEnvironmentVariableW(L"QOLT_RUNNER_PLAIN", nullptr);
}

TEST(WindowsRunner, ExitCodesPassThroughAndAMissingProgramIsNotStarted) {
    for (const int code : {0, 1, 7, 255}) {
        ProcessCommand command = Child("exit");
        command.Layout(" ").Arg(std::to_string(code));
        const Ran ran = RunChild(command);
        EXPECT_TRUE(ran.Ok) << code;
        EXPECT_EQ(ran.Exit, code);
        EXPECT_EQ(ran.End, RunEnd::Exited);
    }
    ProcessCommand missing("C:\\没有\\程序.exe");
    std::string output = "kept";
    int32_t exitCode = 42;
    // Starts as Exited, so NotStarted must come from the call, while the preset output and exit
    // code have to survive it.
    RunEnd end = RunEnd::Exited;
    EXPECT_FALSE(RunCommand(missing, SW_HIDE, output, exitCode, RunOptions{}, &end));
    EXPECT_EQ(output, "kept");
    EXPECT_EQ(exitCode, 42);
    EXPECT_EQ(end, RunEnd::NotStarted);
    ProcessCommand zero = Child("args");
    // A Windows command line ends at its first zero byte, so such an argument would be cut off
    // together with everything after it. The run is refused instead.
    zero.Layout(" ").Arg(std::string("a\0b", 3));
    EXPECT_FALSE(RunCommand(zero, SW_HIDE, output, exitCode, RunOptions{}, &end));
}

// The sink is a plain function without access to a test's locals, so the lines are collected here.
// Each is copied, since the view need not stay valid after the call.
std::vector<std::string> LoggedLines;
void KeepLine(std::string_view line) {
    LoggedLines.emplace_back(line);
}

// A program file another program holds for writing (a scanner, a copy not yet
// closed) cannot be started; the start is tried again while the budget lasts.
TEST(WindowsRunner, AProgramHeldForAMomentStartsOnceReleasedAndEachRefusalIsLogged) {
    const struct {
        const char* Name;
        std::chrono::milliseconds Budget;
        bool Starts;
    } cases[] = {
        {"released while the start waits", std::chrono::milliseconds(20000), true},
        {"held beyond the wait", std::chrono::milliseconds(300), false},
    };
    const uint32_t outputs = RunLog().Config().Outputs;
    // Sends the log to the console output, where KeepLine picks it up. The former output setting
    // is saved first and put back at the end.
    RunLog().Config().Outputs = LogOutputConsole;
    SetConsoleBuild(true);
    SetConsoleLineSink(KeepLine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        LoggedLines.clear();
        test::WinTempDir dir("工具");
        const std::string program = dir / "unrar.exe";
        // Works on its own copy of the child, so that holding it does not block the program the
        // other tests start.
        ASSERT_TRUE(
            CopyFileW(ToWide(QOLT_WIN_RUNNER_CHILD).c_str(), WidePath(program).c_str(), TRUE));
        // Share mode 0 together with write access makes every other open fail with a sharing
        // violation, which is error 32 in the log line expected below.
        const HANDLE holder = CreateFileW(WidePath(program).c_str(), GENERIC_READ | GENERIC_WRITE,
                                          0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        SetSharingRetryBudget(c.Budget);
        std::thread closer([&] {
            // Exactly one place closes the handle: this thread after 300 ms in the first case, or
            // the test itself after the run in the second. The handle is thus held for the whole
            // 300 ms budget when the start is meant to fail.
            if (!c.Starts) return;
            Sleep(300);
            CloseHandle(holder);
        });
        ProcessCommand command(program);
        command.Layout(" ").Arg("exit").Layout(" ").Arg("7");
        const Ran ran = RunChild(command);
        closer.join();
        if (!c.Starts) CloseHandle(holder);
        // The budget applies to the whole process, so it is set again right after the run for the
        // tests that follow.
        SetSharingRetryBudget(std::chrono::milliseconds(10000));
        EXPECT_EQ(ran.End, c.Starts ? RunEnd::Exited : RunEnd::NotStarted);
        if (c.Starts) {
            EXPECT_EQ(ran.Exit, 7);
        }
        ASSERT_FALSE(LoggedLines.empty());
        const std::string refused =
            "RunCommand Program:[" + program + "], Attempt:[1], StartError:[32]";
        EXPECT_NE(LoggedLines.front().find(refused), std::string::npos) << LoggedLines.front();
        EXPECT_NE(LoggedLines.front().find(", trying again\r\n"), std::string::npos)
            << LoggedLines.front();
        // The last refusal must not announce another try, because the budget is used up by then.
        // In the released case the last line may well announce one, as the start after it
        // succeeds.
        if (!c.Starts) {
            EXPECT_EQ(LoggedLines.back().find(", trying again"), std::string::npos)
                << LoggedLines.back();
        }
    }
    SetConsoleLineSink(nullptr);
    SetConsoleBuild(false);
    RunLog().Config().Outputs = outputs;
}

TEST(WindowsRunner, ATimeOutOrACancelEndsTheChild) {
    // Sleeps for a minute, far longer than the 300 ms after which either the time-out or the
    // cancel has to end it.
    ProcessCommand sleeper = Child("sleep");
    sleeper.Layout(" ").Arg("60000");
    RunOptions timed;
    timed.Timeout = std::chrono::milliseconds(300);
    const Ran late = RunChild(sleeper, timed);
    EXPECT_FALSE(late.Ok);
    EXPECT_EQ(late.End, RunEnd::TimedOut);
    // 128 + 9, the same code that a time-out gives on Linux through SIGKILL, so callers can treat
    // both platforms alike.
    EXPECT_EQ(late.Exit, 137);
    EXPECT_EQ(late.Output, "");

    CancelFlag cancel;
    RunOptions cancellable;
    cancellable.Cancel = &cancel;
    std::thread stopper([&] {
        Sleep(300);
        cancel.Request();
    });
    const Ran cancelled = RunChild(sleeper, cancellable);
    // The thread refers to the local flag, so it is joined before the checks.
    stopper.join();
    EXPECT_FALSE(cancelled.Ok);
    EXPECT_EQ(cancelled.End, RunEnd::Cancelled);
    EXPECT_EQ(cancelled.Output, "");
}

}  // namespace
}  // namespace qolt
