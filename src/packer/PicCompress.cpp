#include "PicCompress.h"

#include <system_error>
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
// The show-window value of every tool run: SW_HIDE, which the POSIX runner ignores.
constexpr int HiddenWindow = 0;

// Blank and control characters at both ends do not make an argument.
bool HasVisibleCharacter(const std::string& text) {
    for (unsigned char c : text) {
        if (c > ' ') return true;
    }
    return false;
}

RunPhase PhaseOf(ToolFailure::Tool tool) {
    return tool == ToolFailure::Tool::Tester ? RunPhase::Testing : RunPhase::Packing;
}

// The tool's name in its log lines.
std::string TagOf(ToolFailure::Tool tool) {
    return tool == ToolFailure::Tool::Tester ? "UnRar" : "Rar";
}

}  // namespace

ProcessCommand ArchiverSwitches(const std::string& password, bool recurse) {
    ProcessCommand switches;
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

ProcessCommand TestSwitches(const std::string& password) {
    ProcessCommand switches;
    switches.Layout(" ").SecretArg("-hp", password);
    return switches;
}

TQoltCompress::TQoltCompress(std::string archivePassword)
    : ArchivePassword(std::move(archivePassword)) {}

TQoltCompress::~TQoltCompress() {
    WipeBytes(ArchivePassword.data(), ArchivePassword.size());
}

void TQoltCompress::SetPath(const std::string& programDir) {
    Tools.Dir = WithTrailingSlash(programDir) + "bin" + PathDelim;
    Tools.Rar = Tools.Dir + "rar" + ExecutableSuffix;
    Tools.UnRar = Tools.Dir + "unrar" + ExecutableSuffix;
}

void TQoltCompress::Configure(ToolRunSettings settings) {
    Settings = std::move(settings);
}

bool TQoltCompress::Compress(std::string folderPath, const std::string& archivePath, bool recurse) {
    Failure = {};
    LastTestOutput.clear();
    return ArchiveAndTest("a", ArchiverSwitches(ArchivePassword, recurse), archivePath,
                          WithTrailingSlash(folderPath));
}

bool TQoltCompress::ArchiveAndTest(const std::string& command, const ProcessCommand& switches,
                                   const std::string& archivePath, const std::string& folderPath) {
    // A system error that escapes a tool run (the run log's console failing while the
    // run's failure was logged, say) ends the run as a failure: the archiver's success
    // alone never stands for an archive whose test did not finish. It is kept for the
    // operator's reason. Anything else (a bug, memory running out) is for the caller's edge.
    std::string escaped;
    try {
        if (!RunRar(command, switches, archivePath, folderPath)) return false;
        if (Settings.Archived) Settings.Archived();
        std::string archiverOutput = Output;
        const bool tested = TestArchive(archivePath, ExtractFileName(folderPath));
        LastTestOutput = Output;
        Output = std::move(archiverOutput) + Output;
        return tested;
    } catch (const std::system_error& error) {
        escaped = error.what();
    }
    if (Failure.Which == ToolFailure::Tool::None) Failure.Which = Running;
    Failure.Error = Masked(escaped);
    return false;
}

bool TQoltCompress::TestArchive(const std::string& archivePath, const std::string& name) {
    return RunUnRar("t", TestSwitches(ArchivePassword), archivePath, "", ExtractFileName(name));
}

bool TQoltCompress::ListArchive(const std::string& archivePath) {
    return RunUnRar("l", TestSwitches(ArchivePassword), archivePath, "", "");
}

bool TQoltCompress::RunRar(const std::string& command, const ProcessCommand& switches,
                           const std::string& archivePath, const std::string& folderPath) {
    return RunTool(ToolFailure::Tool::Archiver, command, switches, archivePath, folderPath, "");
}

bool TQoltCompress::RunUnRar(const std::string& command, const ProcessCommand& switches,
                             const std::string& archivePath, const std::string& destPath,
                             const std::string& fileMask) {
    return RunTool(ToolFailure::Tool::Tester, command, switches, archivePath, fileMask, destPath);
}

void TQoltCompress::RunChild(const ProcessCommand& commandLine, int32_t& exitCode) {
    const RunPhase phase = PhaseOf(Running);
    RunOptions options;
    options.SecretsOnCommandLine = Settings.PasswordOnCommandLine;
    options.Cancel = Settings.Cancel;
    // The tools get the password on standard input; another copy helps nobody.
    options.Withheld = {ArchivePasswordVariable};
    if (phase == RunPhase::Testing) {
        options.Timeout = Settings.TestTimeout;
        options.Added = Settings.TesterEnvironment;
    }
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
    // Judged by the exit code alone: a child that never started leaves the preset.
    static_cast<void>(RunCommand(commandLine, HiddenWindow, Output, exitCode, options, &LastEnd));
}

std::string TQoltCompress::Masked(std::string_view text) const {
    return MaskSecret(text, ArchivePassword, SecretMask);
}

bool TQoltCompress::RunTool(ToolFailure::Tool tool, const std::string& command,
                            const ProcessCommand& switches, const std::string& archivePath,
                            const std::string& firstExtra, const std::string& secondExtra) {
    const std::string name = TagOf(tool);
    Running = tool;
    LastEnd = RunEnd::NotStarted;
    bool result = false;
    std::string line;
    try {
        ProcessCommand commandLine(tool == ToolFailure::Tool::Tester ? Tools.UnRar : Tools.Rar);
        commandLine.Layout(" ").Arg(command).Layout(" ").Append(switches);
        commandLine.Layout(" \"").Arg(archivePath).Layout("\" ");
        for (const std::string* extra : {&firstExtra, &secondExtra}) {
            if (HasVisibleCharacter(*extra)) commandLine.Layout(" ").QuotedArg(*extra);
        }
        line = commandLine.Render();

        Output.clear();
        if (Settings.Starting) Settings.Starting(PhaseOf(tool));
        int32_t exitCode = ExitCodePreset;
        RunChild(commandLine, exitCode);
        if (exitCode == 0) {
            result = true;
        } else {
            Failure = {Running, exitCode, LastEnd, Masked(Output), {}};
            // A tool could echo its switches, so its output is masked as well.
            const std::string format =
                "TQoltCompress." + name + " Command:[%s], ExitCode:[%d], RarMsg:[%s]";
            const LogArgs args{Masked(line), exitCode, Masked(Output)};
            if (LastEnd == RunEnd::Cancelled) {
                // The operator stopped it; its output is for the log file, not the console.
                RunLog().LogWriteTo(LogOutputFile, LogLevelErr, format, args);
                RunLog().Flush();
            } else {
                RunLogError(format, args);
            }
        }
    } catch (const std::system_error& error) {
        // The system failed around the run, not the tool: the run failed all the same.
        if (Failure.Which == ToolFailure::Tool::None) Failure.Which = Running;
        Failure.Error = Masked(error.what());
        RunLogError("TQoltCompress." + name + " Command:[%s], Message:[%s]",
                    {Masked(line), Masked(error.what())});
        result = false;
    }
    return result;
}

}  // namespace qolt
