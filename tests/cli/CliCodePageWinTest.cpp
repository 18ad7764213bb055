// photopack-cli.exe switches the console it shares to UTF-8 while it runs and
// gives it back with the code pages it found, however it ends: the cmd.exe that
// started it keeps showing its own (GBK) text. The test gives itself a console,
// which the program shares, and reads the code pages back there. Under wine a
// console has code pages only where conhost can make its window: this program
// runs with the null graphics driver, in a prefix of its own.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "CliRun.h"
#include "JpegFixtures.h"
#include "PackerFixtures.h"
#include "TempDir.h"

namespace qolt::test {
namespace {

namespace fs = std::filesystem;

const std::string Password = "k3v9q2m7x1p8r4t6w0z5ab";
constexpr UINT Gbk = 936, UsEnglish = 437;

struct CodePages {
    UINT Output = 0, Input = 0;
    bool operator==(const CodePages&) const = default;
};

void PrintTo(const CodePages& pages, std::ostream* out) {
    *out << "output " << pages.Output << ", input " << pages.Input;
}

CodePages ConsoleCodePages() {
    return {GetConsoleOutputCP(), GetConsoleCP()};
}

// Sets the console's code pages; false where this console will not take them.
bool SetCodePages(UINT page) {
    return SetConsoleOutputCP(page) && SetConsoleCP(page) &&
           ConsoleCodePages() == CodePages{page, page};
}

// The test process is on the console too: its Ctrl+C is taken and dropped.
BOOL WINAPI KeepRunning(DWORD event) {
    return event == CTRL_C_EVENT;
}

// A copy of the program beside an archiver that waits for the file Go, and a
// folder of one good photo.
struct Bench {
    Bench() {
        fs::copy_file(Utf8Path(std::string(QOLT_OUT_DIR) + PathDelim + "photopack-cli.exe"),
                      Utf8Path(Cli));
        Tools.Install("rar", {.WaitFor = Go, .ArchiveBytes = "NEW"});
        Tools.Install("unrar", {});
        fs::create_directories(Utf8Path(Folder));
        WriteFile(Folder + "\\考生001.jpg", MakeJpeg({}));
    }

    ProgramRun Run(std::vector<std::string> args) const {
        RunSpec request;
        request.Argv = {Cli};
        request.Argv.insert(request.Argv.end(), args.begin(), args.end());
        request.Env = {{"QOLT_ARCHIVE_PASSWORD", Password}};
        request.Limit = std::chrono::seconds(60);
        return RunProgram(request);
    }

    // Whether the archiver has started (and now waits for Go).
    bool ArchiverStarted() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Tools.Calls("rar")) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    ToolBench Tools;
    TempDir Photos;
    std::string Cli = Tools.ProgramDir() + "photopack-cli.exe";
    std::string Folder = Photos.Str() + "批次01";
    std::string Go = Tools.Root() + "go";
};

class CliCodePageWin : public ::testing::Test {
  protected:
    CliCodePageWin() {
        FreeConsole();
        if (!AllocConsole()) throw std::runtime_error("cannot make a console for the test");
        SetConsoleCtrlHandler(KeepRunning, TRUE);
    }
    ~CliCodePageWin() override {
        SetConsoleCtrlHandler(KeepRunning, FALSE);
        FreeConsole();
    }
};

TEST_F(CliCodePageWin, APackRunsInUtf8AndTheConsoleGetsItsCodePagesBackAsItEnds) {
    const struct {
        const char* How;
        std::function<bool(const Bench&)> End;  // ends the waiting run
        int Status;
    } cases[] = {
        {"packed", [](const Bench& bench) { return WriteFile(bench.Go, ""), true; }, 0},
        {"Ctrl+C", [](const Bench&) { return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0; },
         130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.How);
        const Bench bench;
        ASSERT_TRUE(SetCodePages(Gbk)) << "this console does not take code page 936";
        ProgramRun run;
        std::thread program([&] { run = bench.Run({"--color=never", bench.Folder}); });
        const bool started = bench.ArchiverStarted();
        // Mid-run, with the archiver waiting: the program's own setting.
        const CodePages during = ConsoleCodePages();
        const bool ended = c.End(bench);
        program.join();
        ASSERT_TRUE(started) << "the archiver never started: " << run.Out << run.Err;
        ASSERT_TRUE(ended) << GetLastError();
        EXPECT_EQ(during, (CodePages{CP_UTF8, Gbk}));
        EXPECT_EQ(run.Status, c.Status) << run.Out << run.Err;
        EXPECT_EQ(ConsoleCodePages(), (CodePages{Gbk, Gbk}));
    }
}

TEST_F(CliCodePageWin, TheQuickEndsGiveTheCodePagesBackToo) {
    const Bench bench;
    const struct {
        const char* What;
        std::vector<std::string> Args;
        int Status;
        UINT Page;
    } cases[] = {
        {"version", {"--version"}, 0, Gbk},
        {"usage error", {"--no-such-option"}, 64, UsEnglish},
        // The fix runs on its own path through the program.
        {"fix", {"--fix", bench.Folder}, 0, Gbk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(SetCodePages(c.Page)) << "this console does not take code page " << c.Page;
        const ProgramRun run = bench.Run(c.Args);
        EXPECT_EQ(run.Status, c.Status) << run.Out << run.Err;
        EXPECT_EQ(ConsoleCodePages(), (CodePages{c.Page, c.Page}));
    }
}

}  // namespace
}  // namespace qolt::test
