#include "PicCompress.h"

#include <exception>
#include <utility>

#include "log/qoltLogger.h"
#include "packer/ArchivePassword.h"
#include "packer/MaskSecret.h"
#include "packer/RunCommand.h"
#include "packer/ToolPercent.h"
#include "platform/CrashDumps.h"
#include "platform/Path.h"

namespace qolt {

namespace {

// A child that cannot start leaves this in place and so counts as failed.
constexpr int32_t ExitCodePreset = 65536;

// Blank and control characters at both ends do not make an argument.
bool HasVisibleCharacter(const std::string& text) {
    for (unsigned char c : text) {
        if (c > ' ') return true;
    }
    return false;
}

}  // namespace

ToolSwitches ArchiverSwitches(const std::string& password, bool recurse) {
    ToolSwitches switches;
    switches.Layout(" ")
        .Arg("-m3")
        .Layout("  ")
        .SecretArg("-hp", password)
        .Layout(" ")
        .Arg("-rr5p");
    switches.Layout(" ");
    if (recurse)
        switches.Layout(" ").Arg("-r").Layout(" ").Arg("-ep1").Layout(" ");
    else
        switches.Layout(" ").Arg("-ep").Layout(" ");
    return switches;
}

ToolSwitches TestSwitches(const std::string& password) {
    ToolSwitches switches;
    switches.Layout(" ").SecretArg("-hp", password);
    return switches;
}

TQoltCompress::TQoltCompress(std::string archivePassword)
    : ArchivePassword(std::move(archivePassword)) {}

TQoltCompress::~TQoltCompress() {
    WipeBytes(ArchivePassword.data(), ArchivePassword.size());
}

void TQoltCompress::SetPath(const std::string& programDir) {
    ToolDir = WithTrailingSlash(programDir) + "bin" + PathDelim;
    RarPath = ToolDir + "rar" + ExecutableSuffix;
    UnRarPath = ToolDir + "unrar" + ExecutableSuffix;
}

void TQoltCompress::Configure(ToolRunSettings settings) {
    Settings = std::move(settings);
}

bool TQoltCompress::Compress(std::string folderPath, const std::string& archivePath, bool recurse) {
    Failure = {};
    return ArchiveAndTest("a", ArchiverSwitches(ArchivePassword, recurse), archivePath,
                          WithTrailingSlash(folderPath));
}

bool TQoltCompress::ArchiveAndTest(const std::string& command, const ToolSwitches& switches,
                                   const std::string& archivePath, const std::string& folderPath) {
    // An error that escapes a tool run (raised while its failure was being logged,
    // say) ends the run as a failure: the archiver's success alone never stands for
    // an archive whose test did not finish. It is kept for the operator's reason.
    std::string escaped;
    try {
        if (!RunRar(command, switches, archivePath, folderPath)) return false;
        std::string archiverOutput = LastOutput;
        const bool tested = TestArchive(archivePath, ExtractFileName(folderPath));
        LastOutput = std::move(archiverOutput) + LastOutput;
        return tested;
    } catch (const std::exception& error) {
        escaped = error.what();
    } catch (...) {
        escaped = "an error of unknown kind";
    }
    if (Failure.Which == ToolFailure::Tool::None) Failure.Which = Running;
    Failure.Error = Masked(escaped);
    return false;
}

bool TQoltCompress::TestArchive(const std::string& archivePath, const std::string& name) {
    return RunUnRar("t", TestSwitches(ArchivePassword), archivePath, "", ExtractFileName(name));
}

bool TQoltCompress::RunRar(const std::string& command, const ToolSwitches& switches,
                           const std::string& archivePath, const std::string& folderPath) {
    return RunTool("Rar", RarPath, command, switches, archivePath, folderPath, "");
}

bool TQoltCompress::RunUnRar(const std::string& command, const ToolSwitches& switches,
                             const std::string& archivePath, const std::string& destPath,
                             const std::string& fileMask) {
    return RunTool("UnRar", UnRarPath, command, switches, archivePath, fileMask, destPath);
}

bool TQoltCompress::RunCommand(const ProcessCommand& commandLine, int showWindow,
                               std::string& output, int32_t& exitCode) {
    const RunPhase phase =
        Running == ToolFailure::Tool::Tester ? RunPhase::Testing : RunPhase::Packing;
    RunOptions options;
    options.SecretsOnCommandLine = Settings.PasswordOnCommandLine;
    options.Cancel = Settings.Cancel;
    // The tools get the password on standard input; another copy helps nobody.
    options.Withheld = {ArchivePasswordVariable};
    if (phase == RunPhase::Testing) options.Timeout = Settings.TestTimeout;
    ToolPercentReader percent;
    std::optional<int> shown;
    if (Settings.Percent) {
        options.OnOutput = [&](std::string_view piece) {
            const std::optional<int> now = percent.Feed(piece);
            if (now && now != shown) {
                shown = now;
                Settings.Percent(phase, *now);
            }
        };
    }
    return qolt::RunCommand(commandLine, showWindow, output, exitCode, options, &LastEnd);
}

std::string TQoltCompress::Masked(std::string_view text) const {
    return MaskSecret(text, ArchivePassword, SecretMask);
}

bool TQoltCompress::RunTool(const char* tag, const std::string& toolPath,
                            const std::string& command, const ToolSwitches& switches,
                            const std::string& archivePath, const std::string& firstExtra,
                            const std::string& secondExtra) {
    const std::string name = tag;
    Running = name == "Rar" ? ToolFailure::Tool::Archiver : ToolFailure::Tool::Tester;
    LastEnd = RunEnd::NotStarted;
    bool result = false;
    std::string line;
    try {
        ProcessCommand commandLine(toolPath);
        commandLine.Layout(" ").Arg(command).Layout(" ");
        switches.AppendTo(commandLine);
        commandLine.Layout(" \"").Arg(archivePath).Layout("\" ");
        for (const std::string* extra : {&firstExtra, &secondExtra}) {
            if (HasVisibleCharacter(*extra)) commandLine.Layout(" ").QuotedArg(*extra);
        }
        line = commandLine.Render();

        LastOutput.clear();
        if (Settings.Starting)
            Settings.Starting(Running == ToolFailure::Tool::Tester ? RunPhase::Testing
                                                                   : RunPhase::Packing);
        int32_t exitCode = ExitCodePreset;
        // Judged by the exit code alone: a child that never started leaves the preset.
        static_cast<void>(RunCommand(commandLine, SW_HIDE, LastOutput, exitCode));
        if (exitCode == 0) {
            result = true;
        } else {
            Failure = {Running, exitCode, LastEnd, Masked(LastOutput), {}};
            // A tool could echo its switches, so its output is masked as well.
            const std::string format =
                "TQoltCompress." + name + " Command:[%s], ExitCode:[%d], RarMsg:[%s]";
            const LogArgs args{Masked(line), exitCode, Masked(LastOutput)};
            if (LastEnd == RunEnd::Cancelled) {
                // The operator stopped it; its output is for the log file, not the console.
                RunLog().LogWriteTo(LogOutputFile, LogLevelErr, format, args);
                RunLog().Flush();
            } else {
                RunLogError(format, args);
            }
        }
    } catch (const std::exception& error) {
        if (Failure.Which == ToolFailure::Tool::None) Failure.Which = Running;
        Failure.Error = Masked(error.what());
        RunLogError("TQoltCompress." + name + " Command:[%s], Message:[%s]",
                    {Masked(line), Masked(error.what())});
        result = false;
    }
    return result;
}

}  // namespace qolt
