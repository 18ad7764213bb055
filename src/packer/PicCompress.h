#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packer/ProcessCommand.h"
#include "packer/RunCommand.h"
#include "run-model/RunControl.h"

namespace qolt {

// " -m3  -hp<password> -rr5p " followed by " -r -ep1 " or " -ep ", as rendered;
// the password is a secret piece, so the tool's argument is a bare "-hp".
ProcessCommand ArchiverSwitches(const std::string& password, bool recurse);
// " -hp<password>", likewise.
ProcessCommand TestSwitches(const std::string& password);

// What the pack step asks of the tool runs beyond their command lines.
struct ToolRunSettings {
    // The old form "-hp<password>" in the tools' arguments, for a dropped-in tool
    // that cannot read the password from standard input. Readable by every local user.
    bool PasswordOnCommandLine = false;
    // Stops a running tool (SIGTERM, then SIGKILL).
    const CancelFlag* Cancel = nullptr;
    // Bounds the test run; the archiver has none.
    std::optional<std::chrono::milliseconds> TestTimeout;
    // Each tool run as it starts (Packing for the archiver, Testing for the test),
    // and the latest overall percentage that the running tool printed.
    std::function<void(RunPhase phase)> Starting;
    std::function<void(RunPhase phase, int percent)> Percent;
    // Called once the archiver has succeeded, before the test starts.
    std::function<void()> Archived;
    // "NAME=value" entries added to the test's and the listing's environment.
    std::vector<std::string> TesterEnvironment;
};

// The latest tool run that failed, for telling the operator why.
struct ToolFailure {
    enum class Tool { None, Archiver, Tester };
    Tool Which = Tool::None;
    int32_t ExitCode = 0;
    RunEnd End = RunEnd::NotStarted;
    std::string Output;  // what the tool printed, password masked
    std::string Error;   // the message of an error raised around the run, password masked
};

// Packs a folder into a password-protected RAR archive with bin/rar and tests it
// with bin/unrar. A failed tool run returns false and writes one run-log line with
// the password masked; the exit code alone decides. A system error around a run
// (the run log's console output failing) fails it too; any other exception passes.
class TQoltCompress {
  public:
    // The password goes into both switch texts and is never changed.
    explicit TQoltCompress(std::string archivePassword);
    // Wipes its copy of the password.
    ~TQoltCompress();
    TQoltCompress(const TQoltCompress&) = delete;
    TQoltCompress& operator=(const TQoltCompress&) = delete;

    // ToolDir = programDir (with a final delimiter) + "bin" + the delimiter; the tools are
    // not looked at.
    void SetPath(const std::string& programDir);
    void Configure(ToolRunSettings settings);
    [[nodiscard]] bool Compress(std::string folderPath, const std::string& archivePath,
                                bool recurse);
    [[nodiscard]] bool ArchiveAndTest(const std::string& command, const ProcessCommand& switches,
                                      const std::string& archivePath,
                                      const std::string& folderPath);
    [[nodiscard]] bool TestArchive(const std::string& archivePath, const std::string& name);
    [[nodiscard]] bool RunRar(const std::string& command, const ProcessCommand& switches,
                              const std::string& archivePath, const std::string& folderPath);
    [[nodiscard]] bool RunUnRar(const std::string& command, const ProcessCommand& switches,
                                const std::string& archivePath, const std::string& destPath,
                                const std::string& fileMask);
    // "l" with the test switches: the tester's listing of the archive's
    // entries, left in LastOutput.
    [[nodiscard]] bool ListArchive(const std::string& archivePath);

    // Empty until SetPath.
    const std::string& ToolDir() const { return Tools.Dir; }
    const std::string& RarPath() const { return Tools.Rar; }
    const std::string& UnRarPath() const { return Tools.UnRar; }
    // What the latest tool run printed; after an archive-and-test whose archiver
    // succeeded, the archiver's output directly followed by the test's.
    const std::string& LastOutput() const { return Output; }
    // What the latest test run printed, alone.
    const std::string& TestOutput() const { return LastTestOutput; }
    // Cleared by each Compress.
    const ToolFailure& LastFailure() const { return Failure; }

  private:
    struct ToolPaths {
        std::string Dir;
        std::string Rar;
        std::string UnRar;
    };

    // One tool run, logged when it fails; the extras take part when not blank.
    [[nodiscard]] bool RunTool(ToolFailure::Tool tool, const std::string& command,
                               const ProcessCommand& switches, const std::string& archivePath,
                               const std::string& firstExtra, const std::string& secondExtra);
    // Runs the line with the settings' cancel, time-out and progress; the exit code
    // stays as preset when the tool cannot start.
    void RunChild(const ProcessCommand& commandLine, int32_t& exitCode);
    std::string Masked(std::string_view text) const;

    std::string ArchivePassword;  // set once, wiped at the end
    ToolPaths Tools;
    std::string Output;
    std::string LastTestOutput;
    ToolRunSettings Settings;
    ToolFailure Failure;
    // Of the run in progress: which tool, and how it ended.
    ToolFailure::Tool Running = ToolFailure::Tool::None;
    RunEnd LastEnd = RunEnd::NotStarted;
};

}  // namespace qolt
