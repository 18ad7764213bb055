// The password reaches the tools on standard input (a pipe, or a terminal
// prompt without echo), never on their command line.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "PasswordInput.h"
#include "TempDir.h"
#include "TestBytes.h"
#include "ToolRun.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::RunToolWithInput;
using test::RunWasmUnrar;
using test::ToolResult;

// The tests search tool output and command lines for this text, so it must be a string that would
// not turn up there by chance.
const std::string kPassword = "p1pe-fed-7xq2m9w4";

// One pipe input and what ReadPasswordLine must make of it. Rows with Ok false also expect an
// empty Password, and their LeftOver is not compared.
struct LineCase {
    const char* What;
    std::string Input;
    bool Ok;
    std::string Password;
    std::string LeftOver;  // what stays unread in the pipe
};

TEST(PasswordInput, OneLineFromAPipe) {
    const LineCase cases[] = {
        {"line", "secret\n", true, "secret", ""},
        {"carriage return", "secret\r\n", true, "secret", ""},
        {"no newline at the end", "secret", true, "secret", ""},
        {"only the first line", "first\nsecond\n", true, "first", "second\n"},
        {"inner spaces kept", " a b \n", true, " a b ", ""},
        {"nothing", "", false, "", ""},
        {"empty line", "\n", false, "", ""},
        {"only a carriage return", "\r\n", false, "", ""},
        {"too long", std::string(5000, 'x') + "\n", false, "", ""},
    };
    for (const LineCase& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // Everything is written before anyone reads, so an input must fit into the pipe's buffer
        // or this write would block; the longest here is 5001 bytes.
        ASSERT_EQ(write(fds[1], c.Input.data(), c.Input.size()),
                  static_cast<ssize_t>(c.Input.size()));
        // Closing the write end gives the reader an end of file. Without it the row "secret",
        // which has no newline, would wait for more input for ever.
        close(fds[1]);
        SecretText password;
        std::string error;
        EXPECT_EQ(ReadPasswordLine(fds[0], password, error), c.Ok) << c.What;
        EXPECT_EQ(std::string(password.View()), c.Password) << c.What;
        // An error text must come with a refusal and must be absent on success, so the two results
        // can't contradict each other.
        EXPECT_EQ(error.empty(), c.Ok) << c.What << ": " << error;
        char rest[64];
        // Shows that the reader took no byte beyond the newline: after "first\nsecond\n" the 7
        // bytes "second\n" must still be here. At end of file n is 0 and the remainder counts as
        // empty.
        const ssize_t n = read(fds[0], rest, sizeof rest);
        if (c.Ok) {
            EXPECT_EQ(std::string(rest, n > 0 ? static_cast<size_t>(n) : 0), c.LeftOver);
        }
        close(fds[0]);
    }
}

// Fills dir with p0.jpg, p1.jpg and so on, of 100 to 149 bytes: file 49 has 149 bytes and file 50
// has 100 again. Returns dir so that callers can build the path in one expression.
fs::path MakeFolder(const fs::path& dir, int files) {
    fs::create_directories(dir);
    for (int i = 0; i < files; ++i) {
        const std::string number = std::to_string(i);
        test::WriteFile(dir / ("p" + number + ".jpg"), test::PseudoRandomBytes(100 + i % 50, i));
    }
    return dir;
}

TEST(PasswordInput, BothToolsTakeItFromAPipeAndRefuseWithoutOne) {
    test::TempDir tmp;
    const std::string folder = MakeFolder(tmp.Path() / "in", 20).string() + "/";
    const std::string archive = (tmp.Path() / "a.uif").string();
    // With -hp the headers are encrypted as well, with -p only the file data. Both passes use the
    // same archive path, so the -p pass starts with the -hp archive already in place.
    for (const char* sw : {"-hp", "-p"}) {
        // The line ends in "\r\n" here but in "\n" for the readers below. If the carriage return
        // became part of the password, the archive would not open with kPassword.
        const ToolResult made = RunToolWithInput({test::RarPath(), "a", sw, "-ep", archive, folder},
                                                 kPassword + "\r\n");
        ASSERT_EQ(made.ExitCode, 0) << sw << "\n" << made.Output;
        EXPECT_EQ(made.Output.find(kPassword), std::string::npos);
        const ToolResult tested =
            RunToolWithInput({test::UnrarPath(), "t", sw, archive}, kPassword + "\n");
        EXPECT_EQ(tested.ExitCode, 0) << sw << "\n" << tested.Output;
        // 7-Zip and the wasm reader take the password as an argument, so they confirm what the
        // archive was really encrypted with, independently of how the tools read a pipe.
        EXPECT_EQ(RunTool({test::SevenZipPath(), "t", "-p" + kPassword, archive}).ExitCode, 0)
            << sw;
        EXPECT_EQ(RunWasmUnrar({"list", archive, kPassword}).ExitCode, 0) << sw;
        EXPECT_EQ(
            RunToolWithInput({test::UnrarPath(), "t", sw, archive}, "wrong-password\n").ExitCode,
            11)
            << sw;
    }
    // A run that has to stop for want of a usable password: exit code 7, and no archive left
    // behind.
    struct Refusal {
        const char* What;
        std::vector<std::string> Args;
        std::string Input;
    };
    // The rar rows name archive + "2", a path that nothing above creates, so a file found there
    // means that rar opened its output before it had a valid password. RAR passwords end at 127
    // characters, hence the row with 128.
    const Refusal refusals[] = {
        {"rar, nothing on the pipe",
         {test::RarPath(), "a", "-hp", "-ep", archive + "2", folder},
         ""},
        {"rar, an empty line", {test::RarPath(), "a", "-hp", "-ep", archive + "2", folder}, "\n"},
        {"rar, longer than RAR allows",
         {test::RarPath(), "a", "-hp", "-ep", archive + "2", folder},
         std::string(128, 'x') + "\n"},
        {"unrar, nothing on the pipe", {test::UnrarPath(), "t", "-hp", archive}, ""},
        {"unrar, an empty line", {test::UnrarPath(), "t", "-p", archive}, "\r\n"},
    };
    for (const Refusal& r : refusals) {
        const ToolResult run = RunToolWithInput(r.Args, r.Input);
        EXPECT_EQ(run.ExitCode, 7) << r.What << "\n" << run.Output;
        EXPECT_FALSE(fs::exists(archive + "2")) << r.What;
    }
}

// A tool kept running (it waits for the test to read its output) shows its
// command line to every local user: no password may be in it, whichever
// way the password came.
TEST(PasswordInput, NeverInTheCommandLineOfARunningTool) {
    test::TempDir tmp;
    // With 3000 entries the tool prints more than its output pipe holds, which stops it in the
    // middle of its work while the test looks at it.
    const std::string folder = MakeFolder(tmp.Path() / "in", 3000).string() + "/";
    const std::string archive = (tmp.Path() / "a.uif").string();
    ASSERT_EQ(
        RunToolWithInput({test::RarPath(), "a", "-hp", "-ep", archive, folder}, kPassword + "\n")
            .ExitCode,
        0);
    // Piped rows get the password written to the running tool; the others carry it in Args, and
    // the tool itself must remove it from its visible command line.
    struct Case {
        const char* What;
        std::vector<std::string> Args;
        bool Piped;
        const char* Marker;  // printed once the command line is parsed
    };
    // A path of its own for the rar rows, so that the archive made above stays unchanged for the
    // unrar rows.
    const std::string made = (tmp.Path() / "b.uif").string();
    const Case cases[] = {
        {"rar, bare -hp", {test::RarPath(), "a", "-hp", "-ep", made, folder}, true, "Adding"},
        {"rar, old form",
         {test::RarPath(), "a", "-hp" + kPassword, "-ep", made, folder},
         false,
         "Adding"},
        {"unrar, bare -hp", {test::UnrarPath(), "t", "-hp", archive}, true, "Testing"},
        {"unrar, old form", {test::UnrarPath(), "t", "-hp" + kPassword, archive}, false, "Testing"},
    };
    for (const Case& c : cases) {
        test::RunningTool tool(c.Args);
        ASSERT_TRUE(tool.Started()) << c.What;
        if (c.Piped) {
            // Right after the spawn the kernel may not have laid out the new command line yet.
            std::string waiting;
            // Waits at most 500 times 10 ms, about 5 seconds, for a command line to appear.
            for (int i = 0; i < 500 && waiting.empty(); ++i) {
                waiting = tool.CommandLine();
                if (waiting.empty()) usleep(10000);
            }
            // Arguments are separated by NUL bytes, so "-hp\0" matches only the bare switch. The
            // explicit length 4 is needed because a string built from the literal alone would end
            // before the NUL. The password has not been written yet at this point.
            EXPECT_NE(waiting.find(std::string("-hp\0", 4)), std::string::npos) << c.What;
            tool.Write(kPassword + "\n");
        }
        // The marker has to come before the look at the command line: until the arguments are
        // parsed, the old form may still show the password.
        ASSERT_TRUE(tool.ReadUntil(c.Marker)) << c.What << "\n" << tool.Output();
        // The tool now waits on its full output pipe, its work half done.
        const std::string running = tool.CommandLine();
        // Guards the next check: a process that has ended has an empty command line, in which the
        // password would be missing for the wrong reason.
        EXPECT_NE(running.find("-hp"), std::string::npos) << c.What << ": not running any more";
        EXPECT_EQ(running.find(kPassword), std::string::npos) << c.What;
        // Soft and hard core size limits of 0 keep a crash from writing the password in memory to
        // a core file. This must be read before Finish, while the process still has its /proc
        // entry.
        const std::string limits =
            test::ReadFile("/proc/" + std::to_string(tool.ProcessId()) + "/limits");
        EXPECT_NE(limits.find("Max core file size        0                    0"),
                  std::string::npos)
            << c.What << "\n"
            << limits;
        const ToolResult end = tool.Finish();
        EXPECT_EQ(end.ExitCode, 0) << c.What << "\n" << end.Output.substr(0, 2000);
        EXPECT_EQ(end.Output.find(kPassword), std::string::npos) << c.What;
    }
    EXPECT_EQ(RunTool({test::SevenZipPath(), "t", "-p" + kPassword, made}).ExitCode, 0);
}

// On a terminal the tools ask, and what is typed is not echoed.
TEST(PasswordInput, PromptOnATerminalWithoutEcho) {
    test::TempDir tmp;
    const std::string folder = MakeFolder(tmp.Path() / "in", 3).string() + "/";
    const std::string archive = (tmp.Path() / "a.uif").string();
    // The order matters: rar creates the archive that unrar tests in the second pass.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{test::RarPath(), "a", "-hp", "-ep", archive, folder},
          std::vector<std::string>{test::UnrarPath(), "t", "-hp", archive}}) {
        int master = -1;
        std::vector<std::string> text = args;
        // The pointers lead into text, which must therefore outlive them. They are built before
        // the fork, so the child has nothing to do but execv.
        const std::vector<char*> argv = test::ExecPointers(text);
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execv(argv[0], argv.data());
            // Reached only if execv fails. _exit leaves without running the test program's exit
            // handlers in the child, and 127 then fails the exit status check.
            _exit(127);
        }
        std::string seen;
        bool typed = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // Searches all output so far, so a prompt split over two reads is still found. Nothing
            // is typed before the prompt, since the terminal would echo input that arrives while
            // echo is still on; typed keeps the line from being sent twice.
            if (!typed && seen.find("Enter password: ") != std::string::npos) {
                const std::string line = kPassword + "\n";
                ASSERT_EQ(write(master, line.data(), line.size()),
                          static_cast<ssize_t>(line.size()));
                typed = true;
            }
            pollfd p{master, POLLIN, 0};
            // A quiet terminal returns here after 200 ms, so the deadline is looked at again even
            // if the tool prints nothing.
            if (poll(&p, 1, 200) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;  // EIO once the tool has closed the terminal
            seen.append(buffer, static_cast<size_t>(n));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        close(master);
        EXPECT_TRUE(typed) << seen;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[1] << "\n" << seen;
        // An echo would come back through master like any other output, so seen would contain it.
        EXPECT_EQ(seen.find(kPassword), std::string::npos) << "echoed: " << seen;
    }
    EXPECT_EQ(RunTool({test::SevenZipPath(), "t", "-p" + kPassword, archive}).ExitCode, 0);
}

}  // namespace
}  // namespace qolt
