// Ctrl+C on the console during a slow pack: photopack-cli.exe cancels through the
// run's cancel flag, ends the archiver, puts the earlier archive back and exits
// with 130. The test gives itself a console of its own, which the program shares,
// and raises the event there; the archiver runs on a console of its own (the
// runner starts it without a window), so only the cancel can stop it.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>

#include "CliRun.h"
#include "JpegFixtures.h"
#include "PackerFixtures.h"
#include "ScopedEnv.h"
#include "TempDir.h"

namespace qolt::test {
namespace {

namespace fs = std::filesystem;

const std::string Password = "k3v9q2m7x1p8r4t6w0z5ab";

// The test process is on the console too: its Ctrl+C is taken and dropped.
BOOL WINAPI KeepRunning(DWORD event) {
    return event == CTRL_C_EVENT;
}

class CliInterruptWin : public ::testing::Test {
  protected:
    CliInterruptWin() {
        fs::copy_file(Utf8Path(std::string(QOLT_OUT_DIR) + PathDelim + "photopack-cli.exe"),
                      Utf8Path(Cli));
        Bench.Install("rar", {.ArchiveBytes = "PARTIAL", .RunUntilKilled = true});
        Bench.Install("unrar", {});
        for (const std::string& name : {Folder, Second}) {
            fs::create_directories(Utf8Path(name));
            for (int i = 1; i <= 3; ++i)
                WriteFile(name + "\\考生00" + std::to_string(i) + ".jpg", MakeJpeg({}));
        }
        WriteFile(Folder + ".uif", "EARLIER");
        FreeConsole();
        if (!AllocConsole()) throw std::runtime_error("cannot make a console for the test");
        SetConsoleCtrlHandler(KeepRunning, TRUE);
    }
    ~CliInterruptWin() override {
        SetConsoleCtrlHandler(KeepRunning, FALSE);
        FreeConsole();
    }

    // The archive the archiver is writing, once it holds the partial bytes; empty
    // when that did not happen in time.
    std::string PartialArchive() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const auto calls = Bench.Calls("rar");
            if (!calls || calls->size() < 6) continue;
            std::error_code error;
            if (fs::exists(Utf8Path((*calls)[5]), error) && ReadFile((*calls)[5]) == "PARTIAL")
                return (*calls)[5];
        }
        return "";
    }

    ToolBench Bench;
    TempDir Photos;
    std::string Cli = Bench.ProgramDir() + "photopack-cli.exe";
    std::string Folder = Photos.Str() + "批次01";
    std::string Second = Photos.Str() + "批次02";
};

TEST_F(CliInterruptWin, CtrlCEndsTheRunWith130LeavesNoToolAndKeepsTheEarlierArchive) {
    const ProcessWatch watch;
    RunSpec request;
    request.Argv = {Cli, "--color=never", Folder, Second};
    request.Env = {{"QOLT_ARCHIVE_PASSWORD", Password}};
    request.Limit = std::chrono::seconds(40);
    ProgramRun run;
    std::thread program([&] { run = RunProgram(request); });
    const std::string partial = PartialArchive();
    EXPECT_NE(partial, "") << "the archiver never wrote its partial archive";
    const bool raised = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    program.join();
    ASSERT_TRUE(raised) << "GenerateConsoleCtrlEvent failed: " << GetLastError();
    run.Out = WithLineFeeds(run.Out);

    EXPECT_FALSE(run.TimedOut) << "the run went on after Ctrl+C";
    EXPECT_EQ(run.Status, 130) << run.Out << run.Err;
    EXPECT_FALSE(Bench.StillRunning("rar")) << "the archiver is still running";
    EXPECT_EQ(watch.LiveBelow(), std::vector<std::string>{});

    // The first folder's report; the second folder never started.
    EXPECT_EQ(run.Out.rfind("==> " + Folder + " <==\n", 0), 0u) << run.Out;
    EXPECT_EQ(run.Out.find("压包成功"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\n压包失败！\n"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find(Second), std::string::npos) << run.Out;
    EXPECT_EQ(Bench.Calls("unrar"), std::nullopt);
    EXPECT_EQ(run.Err.find(Password), std::string::npos);

    EXPECT_EQ(ReadFile(Folder + ".uif"), "EARLIER");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(Photos.Path())) {
        const std::u8string name = entry.path().filename().u8string();
        left.insert(std::string(name.begin(), name.end()));
    }
    EXPECT_EQ(left, (std::set<std::string>{"批次01", "批次01.uif", "批次02"}))
        << "a partial or temporary archive was left";
}

// photopack-cli.exe ended outright mid-pack (as Task Manager or a power cut ends it):
// the archiver goes with it, and the next run puts the earlier archive back first.
TEST_F(CliInterruptWin, AProgramEndedMidPackTakesTheArchiverAlongAndTheNextRunSettles) {
    const ProcessWatch watch;
    const ScopedEnv password("QOLT_ARCHIVE_PASSWORD", Password);
    std::wstring commandLine = L"\"" + Utf8Path(Cli).wstring() + L"\" --color=never \"" +
                               Utf8Path(Folder).wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &started))
        << GetLastError();
    CloseHandle(started.hThread);
    const std::string partial = PartialArchive();
    EXPECT_NE(partial, "") << "the archiver never wrote its partial archive";
    EXPECT_TRUE(TerminateProcess(started.hProcess, 9));
    WaitForSingleObject(started.hProcess, 30000);
    CloseHandle(started.hProcess);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Bench.StillRunning("rar") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(Bench.StillRunning("rar")) << "the archiver outlived photopack-cli";
    EXPECT_EQ(watch.LiveBelow(), std::vector<std::string>{});

    Bench.Install("rar", {.ArchiveBytes = "NEW"});
    RunSpec request;
    request.Argv = {Cli, "--color=never", Folder};
    request.Limit = std::chrono::seconds(40);
    const ProgramRun next = RunProgram(request);
    EXPECT_EQ(next.Status, 0) << next.Out << next.Err;
    // The notice of the settled copy, which names the archive.
    const std::string told = WithLineFeeds(next.Err);
    EXPECT_NE(told.find("上次运行未正常结束"), std::string::npos) << told;
    EXPECT_NE(told.find(Folder + ".uif"), std::string::npos) << told;
    EXPECT_EQ(ReadFile(Folder + ".uif"), "NEW");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(Photos.Path())) {
        const std::u8string name = entry.path().filename().u8string();
        left.insert(std::string(name.begin(), name.end()));
    }
    EXPECT_EQ(left, (std::set<std::string>{"批次01", "批次01.uif", "批次02"}));
}

}  // namespace
}  // namespace qolt::test
