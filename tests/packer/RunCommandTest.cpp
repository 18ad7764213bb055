/*
 * Runs RunCommand against a real child program whose first argument selects what it does, then
 * checks the return value, captured output, exit code and RunEnd. The output and exit variables
 * are usually preset, so a run that must leave them alone can be told from one that writes them.
 * Many tests also count open descriptors and look for remaining children, since a run must leave
 * neither behind. Tests that change process-wide state, such as the working directory, signal
 * handlers or standard descriptors, restore it before checking results, so that a failed check
 * cannot leave it changed for later tests.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "PackerFixtures.h"
#include "TempDir.h"
#include "packer/RunCommand.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::ProcessWatch;
using test::TempDir;

const std::string kChild = RUNNER_CHILD;
const std::string kPresetOutput = "as the caller set it";
// Lies outside what a run can report: exit codes end at 255 and deaths by signal are given as 128
// plus the signal number. Finding it afterwards proves that nothing was written.
constexpr int32_t kPresetExit = 65536;

// Puts one blank of layout before each argument. The blanks affect the rendered line but not what
// the child receives.
ProcessCommand Child(std::initializer_list<std::string> args) {
    ProcessCommand command(kChild);
    for (const std::string& arg : args) command.Layout(" ").Arg(arg);
    return command;
}

// The listing holds a descriptor of its own while it runs and counts that too. Since this adds the
// same to every call, results are good for comparing with each other, not as absolute numbers.
size_t OpenDescriptorCount() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// True when this process has no child at all, not even a zombie.
bool NoChildLeft() {
    int status = 0;
    // With WNOHANG, waitpid gives 0 for a child still running and a pid for a zombie, so -1 with
    // ECHILD is the one answer that means no child. A zombie found here is reaped by the call, so
    // a second call could return true.
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// Runs the test body from another directory, so the child's own one is told apart.
class ElsewhereDirectory {
  public:
    ElsewhereDirectory() : Saved(fs::current_path()) { fs::current_path(Dir.Path()); }
    // The destructor body runs before the members are destroyed, so the process has already left
    // the temporary directory when Dir goes away.
    ~ElsewhereDirectory() { fs::current_path(Saved); }
    const TempDir& Temp() const { return Dir; }

  private:
    TempDir Dir;
    fs::path Saved;
};

// A runner that never returns kills this test program by SIGALRM instead of hanging it.
class Runner : public ::testing::Test {
  protected:
    void SetUp() override { alarm(60); }
    // Cancels the pending alarm, so each test gets its own 60 seconds and a leftover one cannot
    // kill a later test.
    void TearDown() override { alarm(0); }
};

std::string AllByteValues() {
    // The explicit length 3 keeps the zero byte and the "b" after it, where a plain literal would
    // end at "a". With the 256 values that follow, the string is 259 bytes long.
    std::string bytes("a\0b", 3);
    for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
    return bytes;
}

TEST_F(Runner, ReportsWhatTheChildDid) {
    struct Case {
        const char* name;
        ProcessCommand command;
        std::string output;
        int32_t exitCode;
        // Tells whether the child exited by itself, not whether it succeeded: exit code 255 still
        // gives true, while death by a signal gives false.
        bool result;
    };
    // A signal death is reported as 128 plus its number, so SIGTERM (15) gives 143 and SIGKILL (9)
    // gives 137. The output written before the signal is still delivered.
    const Case cases[] = {
        {"writes nothing", Child({"exit", "0"}), "", 0, true},
        {"exit code 255", Child({"exit", "255"}), "", 255, true},
        {"exit code 1", Child({"exit", "1"}), "", 1, true},
        {"working directory", Child({"cwd"}), "/", 0, true},
        {"zero bytes kept", Child({"bytes"}), AllByteValues(), 0, true},
        {"killed by SIGTERM", Child({"signal", std::to_string(SIGTERM)}), "before\n", 128 + SIGTERM,
         false},
        {"killed by SIGKILL", Child({"signal", std::to_string(SIGKILL)}), "before\n", 128 + SIGKILL,
         false},
    };
    ElsewhereDirectory elsewhere;
    // Taken after the directory change and before the first run, so a descriptor leaked by any
    // case shows up as a higher count in that case.
    const size_t descriptors = OpenDescriptorCount();
    for (const Case& c : cases) {
        // Preset afresh for every case. The cases that write nothing expect an empty string, which
        // shows that a started run replaces old content instead of appending to it.
        std::string output = kPresetOutput;
        int32_t exitCode = kPresetExit;
        EXPECT_EQ(RunCommand(c.command, 0, output, exitCode), c.result) << c.name;
        EXPECT_EQ(output, c.output) << c.name;
        EXPECT_EQ(exitCode, c.exitCode) << c.name;
        EXPECT_EQ(OpenDescriptorCount(), descriptors) << c.name;
        EXPECT_TRUE(NoChildLeft()) << c.name;
    }
}

TEST_F(Runner, ChildReadsEndOfFileEvenWhenTheCallerHasInput) {
    // The caller's own standard input holds unread data and stays open.
    int typed[2];
    ASSERT_EQ(pipe(typed), 0);
    ASSERT_EQ(write(typed[1], "typed\n", 6), 6);
    const int savedStdin = dup(0);
    ASSERT_GE(savedStdin, 0);
    // From here on descriptor 0 is a pipe with six unread bytes whose write end stays open. A
    // child that inherited it would read "typed" and then block rather than see the end of the
    // input.
    ASSERT_EQ(dup2(typed[0], 0), 0);

    std::string output;
    int32_t exitCode = kPresetExit;
    const bool result = RunCommand(Child({"stdin"}), 0, output, exitCode);
    // The original input comes back before the expectations, so their outcome has no bearing on
    // it.
    dup2(savedStdin, 0);
    close(savedStdin);
    close(typed[0]);
    close(typed[1]);
    EXPECT_TRUE(result);
    EXPECT_EQ(output, "eof /dev/null");
    EXPECT_EQ(exitCode, 0);
}

TEST_F(Runner, StartFailureTouchesNothingAndLeavesNothing) {
    TempDir dir;
    const std::string notExecutable = dir.Str() + "plain.txt";
    test::WriteFile(notExecutable, "#!/bin/sh\necho ran\n");
    // Without an execute bit the kernel refuses to start the file, even though its first line
    // names a shell.
    ASSERT_EQ(chmod(notExecutable.c_str(), 0644), 0);

    struct Case {
        const char* name;
        ProcessCommand command;
    };
    // The zero-byte cases need a check before the start. The system takes arguments as
    // zero-terminated strings, so "a\0-rf" would arrive as "a", and the last program name would be
    // cut down to the real child's path and run.
    const Case cases[] = {
        {"missing program", ProcessCommand(dir.Str() + "no-such-program")},
        {"missing program, relative", ProcessCommand("no-such-program")},
        {"a directory", ProcessCommand(dir.Str())},
        {"not executable", ProcessCommand(notExecutable)},
        {"empty program", ProcessCommand("")},
        {"zero byte in an argument", Child({"argv", std::string("a\0-rf", 5)})},
        {"zero byte in the program", ProcessCommand(kChild + std::string("\0x", 2))},
    };
    const size_t descriptors = OpenDescriptorCount();
    for (const Case& c : cases) {
        std::string output = kPresetOutput;
        int32_t exitCode = kPresetExit;
        EXPECT_FALSE(RunCommand(c.command, 0, output, exitCode)) << c.name;
        EXPECT_EQ(output, kPresetOutput) << c.name;
        // An untouched exit code is what separates a failed start from a killed child, as both
        // return false.
        EXPECT_EQ(exitCode, kPresetExit) << c.name;
        EXPECT_EQ(OpenDescriptorCount(), descriptors) << c.name;
        EXPECT_TRUE(NoChildLeft()) << c.name;
    }
}

TEST_F(Runner, CapturesMegabytesFromBothStreamsInTheOrderWritten) {
    constexpr int kBlocks = 2048;  // 8 MiB, far beyond what a pipe buffers
    std::string expected;
    for (int i = 0; i < kBlocks; ++i) {
        char head[64];
        std::snprintf(head, sizeof head, "block %06d on %s ", i, i % 2 == 0 ? "stdout" : "stderr");
        std::string block(head);
        // Pads the block to 4095 bytes with a letter that changes from block to block, and the
        // newline makes it 4096. 2048 such blocks are 8 MiB.
        block.resize(4095, static_cast<char>('a' + i % 26));
        block.push_back('\n');
        expected += block;
    }
    std::string output;
    int32_t exitCode = kPresetExit;
    ASSERT_TRUE(RunCommand(Child({"flood", std::to_string(kBlocks)}), 0, output, exitCode));
    EXPECT_EQ(exitCode, 0);
    // Stops the test on a length difference, because the three-iterator std::mismatch below needs
    // the expected string to be at least as long as the output.
    ASSERT_EQ(output.size(), expected.size());
    // Reports the first differing position, where comparing the strings with EXPECT_EQ would print
    // megabytes on failure.
    const auto mismatch = std::mismatch(output.begin(), output.end(), expected.begin());
    EXPECT_TRUE(mismatch.first == output.end())
        << "first difference at byte " << (mismatch.first - output.begin());
}

TEST_F(Runner, ArgumentsArriveIntactAndSeparate) {
    // Values that a shell or a split at blanks would change: quotes, line breaks, variables, bytes
    // that are not UTF-8 and an empty argument. They survive because the child gets an argument
    // list, not the rendered line.
    const std::vector<std::string> args = {
        "argv",
        "a\" -df \"b",
        "with  two spaces",
        "line\nbreak",
        "-leading-dash",
        "\xFF\xFE not UTF-8 \xC0",
        "",
        "\"",
        "$HOME `id` ; | > *",
        "检查",
    };
    ProcessCommand command(kChild);
    for (const std::string& arg : args) command.Layout(" ").QuotedArg(arg);

    std::string output;
    int32_t exitCode = kPresetExit;
    ASSERT_TRUE(RunCommand(command, 0, output, exitCode));
    EXPECT_EQ(exitCode, 0);
    std::vector<std::string> received;
    size_t start = 0;
    // Cuts the output at its zero bytes. An empty argument shows up as two zero bytes in a row and
    // gives an empty piece, so it is counted like the others.
    for (size_t end; (end = output.find('\0', start)) != std::string::npos; start = end + 1) {
        received.push_back(output.substr(start, end - start));
    }
    // The scan stops just behind the last zero byte, so any text after it would leave start short
    // of the end.
    EXPECT_EQ(start, output.size()) << "output does not end in a zero byte";
    std::vector<std::string> sent = {kChild};
    sent.insert(sent.end(), args.begin(), args.end());
    EXPECT_EQ(received, sent);
}

TEST_F(Runner, ChildGetsOnlyItsStandardDescriptors) {
    TempDir dir;
    test::WriteFile(dir.Path() / "held", "x");
    // Opened the careless way, without close-on-exec, as other code might.
    const int careless = open((dir.Path() / "held").c_str(), O_RDONLY);
    // A number below 3 would be one of the standard descriptors, which the child is meant to have,
    // and the test would then prove nothing.
    ASSERT_GE(careless, 3);
    int blocked[2];
    // Both pipe ends are inheritable as well, so three extra descriptors are open when the child
    // starts.
    ASSERT_EQ(pipe(blocked), 0);

    std::string output;
    int32_t exitCode = kPresetExit;
    EXPECT_TRUE(RunCommand(Child({"fds"}), 0, output, exitCode));
    EXPECT_EQ(output, "0 1 2");
    EXPECT_EQ(exitCode, 0);
    close(careless);
    close(blocked[0]);
    close(blocked[1]);
}

TEST_F(Runner, RelativeProgramCountsFromTheCallersDirectory) {
    const fs::path child(kChild);
    const fs::path saved = fs::current_path();
    fs::current_path(child.parent_path());
    std::string output;
    int32_t exitCode = kPresetExit;
    // The program path is relative to the caller's directory although the child itself reports
    // "/". Were the directory changed before the path is resolved, "./" plus the file name would
    // be looked up in the root and not be found.
    const bool result =
        RunCommand(ProcessCommand("./" + child.filename().string()).Layout(" ").Arg("cwd"), 0,
                   output, exitCode);
    fs::current_path(saved);
    EXPECT_TRUE(result);
    EXPECT_EQ(output, "/");
    EXPECT_EQ(exitCode, 0);
}

TEST_F(Runner, TimeOutKillsTheChildAndKeepsWhatArrived) {
    std::string output;
    int32_t exitCode = kPresetExit;
    // Here the time limit is passed directly in place of a RunOptions.
    EXPECT_FALSE(RunCommand(Child({"hang"}), 0, output, exitCode, std::chrono::milliseconds(300)));
    EXPECT_EQ(output, "waiting\n");
    // 128 + 9 = 137: a time-out goes straight to SIGKILL, unlike a cancel, which tries SIGTERM
    // first.
    EXPECT_EQ(exitCode, 128 + SIGKILL);
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(Runner, ChildThatEndsWithinTheTimeOutIsReportedNormally) {
    std::string output;
    int32_t exitCode = kPresetExit;
    EXPECT_TRUE(RunCommand(Child({"exit", "7"}), 0, output, exitCode, std::chrono::seconds(60)));
    EXPECT_EQ(output, "");
    EXPECT_EQ(exitCode, 7);
}

TEST_F(Runner, IgnoredSignalsOfTheCallerDoNotReachTheChild) {
    struct sigaction ignore {};
    // An ignored signal stays ignored across exec, whereas a handler is reset to the default.
    // Without a reset in the runner the child would survive its SIGTERM and no signal death would
    // be reported.
    ignore.sa_handler = SIG_IGN;
    struct sigaction saved {};
    ASSERT_EQ(sigaction(SIGTERM, &ignore, &saved), 0);
    std::string output;
    int32_t exitCode = kPresetExit;
    const bool result = RunCommand(Child({"signal", std::to_string(SIGTERM)}), 0, output, exitCode);
    // Restored before the expectations, since the setting applies to the whole test process.
    sigaction(SIGTERM, &saved, nullptr);
    EXPECT_FALSE(result);
    EXPECT_EQ(exitCode, 128 + SIGTERM);
}

// Atomic because the handler raises it in the middle of whatever the interrupted thread is doing,
// and the test reads it afterwards.
std::atomic<int> interruptions{0};
void CountInterruption(int) {
    ++interruptions;
}

TEST_F(Runner, SignalsToTheCallerDoNotCutTheRunShort) {
    struct sigaction count {};
    count.sa_handler = CountInterruption;  // no SA_RESTART: blocking calls fail with EINTR
    struct sigaction saved {};
    ASSERT_EQ(sigaction(SIGUSR1, &count, &saved), 0);
    interruptions = 0;
    std::atomic<bool> done{false};
    const pthread_t caller = pthread_self();
    std::thread nagger([&] {
        while (!done) {
            // Aimed at the thread that is inside RunCommand. A signal sent to the process as a
            // whole could be taken by the nagger thread and interrupt nothing.
            pthread_kill(caller, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    std::string output;
    int32_t exitCode = kPresetExit;
    const bool result = RunCommand(Child({"sleep", "300"}), 0, output, exitCode);
    // The nagger must have ended before the old action returns: the default for SIGUSR1 ends the
    // process, so one late signal would kill the test program.
    done = true;
    nagger.join();
    sigaction(SIGUSR1, &saved, nullptr);

    // Guards the test itself: with no signal delivered, the results below would say nothing about
    // interrupted calls.
    EXPECT_GT(interruptions.load(), 0);
    EXPECT_TRUE(result);
    EXPECT_EQ(output, "slept\n");
    EXPECT_EQ(exitCode, 0);
}

// The zero-separated pieces of a child's output.
std::vector<std::string> Pieces(const std::string& output) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end; (end = output.find('\0', start)) != std::string::npos; start = end + 1)
        pieces.push_back(output.substr(start, end - start));
    // Whatever follows the last zero byte is added even when empty, so "p\0a\0" gives "p", "a" and
    // "". The child's input thus has a place in the list even if it read nothing.
    pieces.push_back(output.substr(start));
    return pieces;
}

TEST_F(Runner, SecretsReachTheChildOnStandardInputOnly) {
    struct Case {
        const char* name;
        bool onCommandLine;
        // No value means that the runner decides what to feed, which is different from an empty
        // string given on purpose.
        std::optional<std::string> input;
        std::vector<std::string> argvTail;
        std::string stdinBytes;
    };
    const std::string secret = "s3cret pass";
    // By default the prefix stays an argument and the secret follows as a line of input. With the
    // opt-in, prefix and secret are joined into one argument and the input is empty. An explicit
    // input replaces the secret line, and the secret then reaches the child by neither way.
    const Case cases[] = {
        {"secret as a line of input", false, std::nullopt, {"-hp", "x"}, secret + "\n"},
        {"the opt-in argument form", true, std::nullopt, {"-hp" + secret, "x"}, ""},
        {"given input wins", false, std::string("other\n"), {"-hp", "x"}, "other\n"},
    };
    for (const Case& c : cases) {
        ProcessCommand command(kChild);
        command.Layout(" ").Arg("argv-and-stdin").Layout(" ").SecretArg("-hp", secret);
        command.Layout(" ").Arg("x");
        RunOptions options;
        options.SecretsOnCommandLine = c.onCommandLine;
        options.Input = c.input;
        std::string output;
        int32_t exitCode = kPresetExit;
        RunEnd end = RunEnd::NotStarted;
        ASSERT_TRUE(RunCommand(command, 0, output, exitCode, options, &end)) << c.name;
        EXPECT_EQ(exitCode, 0) << c.name;
        EXPECT_EQ(end, RunEnd::Exited) << c.name;
        std::vector<std::string> expected = {kChild, "argv-and-stdin"};
        // Expected order: program, mode, the remaining arguments, and last the bytes read from
        // standard input.
        expected.insert(expected.end(), c.argvTail.begin(), c.argvTail.end());
        expected.push_back(c.stdinBytes);
        EXPECT_EQ(Pieces(output), expected) << c.name;
        EXPECT_TRUE(NoChildLeft()) << c.name;
    }
}

TEST_F(Runner, WithheldVariablesDoNotReachTheChild) {
    test::ScopedEnv secret("QOLT_RUNNER_SECRET", std::string("hidden"));
    // The counterpart that is not withheld. It shows that the rest of the environment is passed
    // on, so "unset" for the other name is not due to an empty environment.
    test::ScopedEnv other("QOLT_RUNNER_OTHER", std::string("kept"));
    for (const auto& [name, expected] :
         {std::pair<std::string, std::string>{"QOLT_RUNNER_SECRET", "unset"},
          {"QOLT_RUNNER_OTHER", "set kept"}}) {
        RunOptions options;
        options.Withheld = {"QOLT_RUNNER_SECRET"};
        std::string output;
        int32_t exitCode = kPresetExit;
        ASSERT_TRUE(RunCommand(Child({"env", name}), 0, output, exitCode, options));
        EXPECT_EQ(output, expected) << name;
    }
}

TEST_F(Runner, InputArrivesWholeThenEnds) {
    std::string big;
    // 3000 times 259 bytes is 777,000: more than a default pipe holds, yet below the 1 MiB that
    // the refusal test further down exceeds.
    for (int i = 0; i < 3000; ++i) big += AllByteValues();  // beyond a default pipe's 64 KiB
    for (const std::string& input : {std::string(), AllByteValues(), big}) {
        RunOptions options;
        options.Input = input;
        std::string output;
        int32_t exitCode = kPresetExit;
        ASSERT_TRUE(RunCommand(Child({"argv-and-stdin"}), 0, output, exitCode, options));
        const std::string argv = kChild + std::string(1, '\0') + "argv-and-stdin" + '\0';
        // Compares inside EXPECT_TRUE so that a failure prints the input size and not hundreds of
        // kilobytes of binary data.
        EXPECT_TRUE(output == argv + input) << "input of " << input.size() << " bytes";
    }
}

// A program started with its standard input and output closed: the pipes then take
// descriptors 0 and 1, and the child must still get each where it belongs.
TEST_F(Runner, PipesOnTheStandardDescriptorsStillReachTheChild) {
    const int savedIn = dup(0);
    const int savedOut = dup(1);
    ASSERT_GE(savedIn, 0);
    ASSERT_GE(savedOut, 0);
    // Text still buffered for standard output has to be written before descriptor 1 closes.
    // Flushed later, it could end up in whatever has taken that number.
    std::fflush(stdout);
    // New descriptors get the lowest free numbers, which is why closing 0 and 1 makes the runner's
    // own pipes land there.
    close(0);
    close(1);
    RunOptions options;
    options.Input = std::string("line\n");
    std::string output;
    int32_t exitCode = kPresetExit;
    const bool ran = RunCommand(Child({"argv-and-stdin"}), 0, output, exitCode, options);
    // Both descriptors are back before the first assertion, so its messages reach the real
    // standard output.
    dup2(savedIn, 0);
    dup2(savedOut, 1);
    close(savedIn);
    close(savedOut);
    ASSERT_TRUE(ran);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(output, kChild + std::string(1, '\0') + "argv-and-stdin" + '\0' + "line\n");
}

TEST_F(Runner, InputBeyondAPipeIsRefusedBeforeStarting) {
    RunOptions options;
    // 1,048,577 bytes, one more than 1 MiB.
    options.Input = std::string((1 << 20) + 1, 'x');
    const size_t descriptors = OpenDescriptorCount();
    std::string output = kPresetOutput;
    int32_t exitCode = kPresetExit;
    // Starts as Exited so that NotStarted below must have been written by the call. Output and
    // exit code, in contrast, keep their preset values.
    RunEnd end = RunEnd::Exited;
    EXPECT_FALSE(RunCommand(Child({"argv-and-stdin"}), 0, output, exitCode, options, &end));
    EXPECT_EQ(output, kPresetOutput);
    EXPECT_EQ(exitCode, kPresetExit);
    EXPECT_EQ(end, RunEnd::NotStarted);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(Runner, OutputIsHandedOnAsItStreams) {
    RunOptions options;
    std::string streamed;
    size_t pieces = 0;
    options.OnOutput = [&](std::string_view piece) {
        // The callback is not called with an empty piece, so a listener need not treat one as the
        // end of the output.
        EXPECT_FALSE(piece.empty());
        streamed.append(piece);
        ++pieces;
    };
    std::string output;
    int32_t exitCode = kPresetExit;
    ASSERT_TRUE(RunCommand(Child({"flood", "512"}), 0, output, exitCode, options));
    EXPECT_EQ(output.size(), 512u * 4096);
    // The pieces joined in call order equal the final output: streaming is an addition to the
    // capture, with nothing dropped or repeated.
    EXPECT_EQ(streamed, output);
    EXPECT_GT(pieces, 1u);
}

TEST_F(Runner, CancelStopsTheChildGentlyThenForcibly) {
    struct Case {
        const char* mode;
        std::string output;
        int32_t exitCode;
        bool result;
    };
    // The result follows how the child ended, not that it was cancelled: the first mode catches
    // SIGTERM and exits with 3, which counts as a normal exit and gives true. RunEnd is Cancelled
    // in all three cases.
    const Case cases[] = {
        {"term-trap", "waiting\nterminated\n", 3, true},     // cleans up and exits
        {"hang", "waiting\n", 128 + SIGTERM, false},         // dies of SIGTERM
        {"term-ignore", "waiting\n", 128 + SIGKILL, false},  // needs SIGKILL after the grace
    };
    const size_t descriptors = OpenDescriptorCount();
    for (const Case& c : cases) {
        // A new flag for every case, as a request made in one case would otherwise cancel the next
        // from the start.
        CancelFlag cancel;
        RunOptions options;
        options.Cancel = &cancel;
        options.CancelGrace = std::chrono::milliseconds(200);
        options.OnOutput = [&](std::string_view piece) {
            // Requesting the cancel from the output callback ties it to the child's own message
            // instead of a delay, so the child is known to have reached its waiting point.
            if (piece.find("waiting") != std::string_view::npos) cancel.Request();
        };
        std::string output;
        int32_t exitCode = kPresetExit;
        RunEnd end = RunEnd::NotStarted;
        EXPECT_EQ(RunCommand(Child({c.mode}), 0, output, exitCode, options, &end), c.result)
            << c.mode;
        EXPECT_EQ(output, c.output) << c.mode;
        EXPECT_EQ(exitCode, c.exitCode) << c.mode;
        EXPECT_EQ(end, RunEnd::Cancelled) << c.mode;
        EXPECT_TRUE(NoChildLeft()) << c.mode;
        EXPECT_EQ(OpenDescriptorCount(), descriptors) << c.mode;
    }
}

TEST_F(Runner, CancelAlsoEndsWhatTheChildStarted) {
    const ProcessWatch watch;  // the grandchild comes back here to be waited for
    CancelFlag cancel;
    RunOptions options;
    options.Cancel = &cancel;
    pid_t grandchild = -1;
    options.OnOutput = [&](std::string_view piece) {
        // sscanf needs a terminating zero, which a string_view does not promise, hence the copy.
        const std::string text(piece);
        if (std::sscanf(text.c_str(), "grandchild %d", &grandchild) == 1) cancel.Request();
    };
    std::string output;
    int32_t exitCode = kPresetExit;
    RunEnd end = RunEnd::NotStarted;
    EXPECT_FALSE(RunCommand(Child({"grandchild"}), 0, output, exitCode, options, &end));
    EXPECT_EQ(end, RunEnd::Cancelled);
    EXPECT_EQ(exitCode, 128 + SIGTERM);
    ASSERT_GT(grandchild, 0);
    int status = 0;
    // Reaps the grandchild by its pid. This has to come before NoChildLeft, which would otherwise
    // find it still waiting to be collected.
    ASSERT_EQ(waitpid(grandchild, &status, 0), grandchild);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(Runner, CancelReachesAChildWhoseOutputIsClosed) {
    TempDir dir;
    const std::string closed = dir.Str() + "closed";
    CancelFlag cancel;
    // The child creates this file to say that it has closed its output. Cancelling after that
    // point shows that the runner still reacts to the flag when the output has ended but the
    // process has not.
    std::thread canceller([&] {
        while (!fs::exists(closed)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel.Request();
    });
    RunOptions options;
    options.Cancel = &cancel;
    std::string output;
    int32_t exitCode = kPresetExit;
    RunEnd end = RunEnd::NotStarted;
    const bool result =
        RunCommand(Child({"close-and-hang", closed}), 0, output, exitCode, options, &end);
    // The thread uses the local flag and path by reference, so it must be joined before the test
    // leaves.
    canceller.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(end, RunEnd::Cancelled);
    EXPECT_EQ(exitCode, 128 + SIGTERM);
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(Runner, TimeOutAlsoEndsWhatTheChildStarted) {
    const ProcessWatch watch;  // the grandchild comes back here to be waited for
    RunOptions options;
    options.Timeout = std::chrono::milliseconds(300);
    std::string output;
    int32_t exitCode = kPresetExit;
    RunEnd end = RunEnd::NotStarted;
    EXPECT_FALSE(RunCommand(Child({"grandchild"}), 0, output, exitCode, options, &end));
    EXPECT_EQ(end, RunEnd::TimedOut);
    EXPECT_EQ(exitCode, 128 + SIGKILL);
    pid_t grandchild = -1;
    ASSERT_EQ(std::sscanf(output.c_str(), "grandchild %d", &grandchild), 1) << output;
    int status = 0;
    ASSERT_EQ(waitpid(grandchild, &status, 0), grandchild);
    // The grandchild dies of SIGKILL too, so the time-out is forcible for everything the child
    // started and not just for the child.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

}  // namespace
}  // namespace qolt
