// photopack-cli: the check-and-pack command of the window program, for a terminal
// and for scripts. Standard output carries the reports and nothing else; every
// other word goes to standard error.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/ConsoleReport.h"
#include "cli/ConsoleSetup.h"
#include "cli/ErrorConsole.h"
#include "cli/FixCommand.h"
#include "cli/FixHandOver.h"
#include "cli/InterruptWatch.h"
#include "cli/TerminalText.h"
#include "log/qoltLogger.h"
#include "packer/ArchivePassword.h"
#include "packer/CheckAndPack.h"
#include "platform/CrashDumps.h"
#include "platform/Program.h"
#include "platform/Utf8Main.h"
#include "run-front/BatchRun.h"
#include "run-front/BatchSites.h"
#include "run-front/BatchSummary.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

constexpr int ExitPacked = 0;
constexpr int ExitNotAttempted = 1;
constexpr int ExitPackFailed = 2;
constexpr int ExitUsage = 64;
constexpr int ExitSignalBase = 128;

// The usage text, with --fix's parts where they belong (they differ by edition).
std::string UsageText() {
    return std::string(
               "Usage: photopack-cli [options] FOLDER...\n"
               "       photopack-cli --fix FOLDER\n"
               "       photopack-cli [options] --each PARENT\n"
               "Checks the photos in each FOLDER and, when none fails and at least one is "
               "accepted,\n"
               "packs the folder into FOLDER.uif beside it. Prints each folder's report.\n"
               "With --each, PARENT holds no photos of its own but one folder per exam site: "
               "each\n"
               "site is checked and packed in name order (hidden folders, a fix's <site>_修正 "
               "and\n"
               "<site>_原始 left out); each report is printed, then a summary of every site,\n"
               "tab-separated. A reason that would fail every site (no password, a tool "
               "missing,\n"
               "the disk full) stops the batch after the first site.\n") +
           FixDescription +
           "\n"
           "Options:\n"
           "  --each        run every exam site folder of PARENT, with a summary at the end\n"
           "  --color=WHEN  colour the report: auto (when standard output is a terminal),\n"
           "                always or never; --color alone is always\n" +
           FixOption +
           "  --help        show this text\n"
           "  --version     show the version\n"
           "  --            end of options (for a folder whose name starts with \"-\")\n"
           "\n"
           "The archive password comes from QOLT_ARCHIVE_PASSWORD, else from the first line of\n"
           "archive-password beside the program.\n"
           "\n"
           "Standard output carries the reports only; the run log's lines, the reasons and the\n"
           "progress (on a terminal) go to standard error. Ctrl-C cancels the run.\n"
           "\n"
           "Exit status: 0 every folder (with --each every site) packed, 1 some folder not\n"
           "packed because of failed or missing photos (or PARENT holds no site), 2 some pack\n"
           "failed, the batch stopped, or the report could not be written, 64 usage error,\n"
           "130 cancelled by Ctrl-C.\n" +
           FixExitStatus;
}

// The first failed write to standard output (a full disk, a closed pipe): the
// report is lost, which the exit status must not hide.
int OutputError = 0;

void WriteOut(const std::string& text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if ((std::fflush(stdout) != 0 || !written) && OutputError == 0)
        OutputError = errno != 0 ? errno : EIO;
}

ErrorConsole* Console = nullptr;

// The run log's console channel: its lines go to standard error, terminal-safe.
void LogToConsole(std::string_view line) {
    if (line.size() >= 2 && line.substr(line.size() - 2) == "\r\n") line.remove_suffix(2);
    if (!Console || !Console->Line(line))
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                "run log console output");
}

// A message line on standard error. When standard error takes nothing there is
// nowhere left to say so; the exit status still tells what happened.
void Tell(std::string_view line) {
    static_cast<void>(Console->Line(line));
}

void Say(const std::string& text) {
    Tell("photopack-cli: " + text);
}

// The run's folder as an absolute path, since the tools run elsewhere. Through
// char8_t: a narrow path would be read in Windows' ANSI code page.
std::string AbsoluteFolder(const std::string& folder) {
    const std::u8string given(folder.begin(), folder.end());
    const std::u8string full =
        std::filesystem::absolute(std::filesystem::path(given)).lexically_normal().u8string();
    return std::string(full.begin(), full.end());
}

struct FolderRun {
    int Status = ExitPackFailed;
    bool Cancelled = false;
};

// A run's report on standard output and its reasons on standard error.
FolderRun PrintRun(const CheckAndPackResult& result, bool colour) {
    MemoryReportView view;
    view.Clear();
    WriteReport(result.Session, result.Outcome, view);
    WriteOut(ConsoleReport(view, colour));
    for (const std::string& notice : result.Notices) Say(notice);
    if (!result.Outcome.Reason.empty()) Say(result.Outcome.Reason);

    FolderRun run;
    run.Cancelled = result.Cancelled;
    switch (result.Outcome.Result) {
        case PackResult::Succeeded:
            run.Status = ExitPacked;
            break;
        case PackResult::NotAttempted:
            run.Status = ExitNotAttempted;
            break;
        case PackResult::Failed:
            break;
    }
    return run;
}

FolderRun PackOneFolder(const std::string& folder, const std::string& programDir, bool colour,
                        const CancelFlag& cancel) {
    CheckAndPackRequest request;
    request.Folder = AbsoluteFolder(folder);
    request.ProgramDir = programDir;
    request.Control.Cancel = &cancel;
    request.Control.Progress = [](const RunProgress& progress) { Console->Progress(progress); };
    Console->BeginRun(folder);
    const CheckAndPackResult result = CheckAndPack(request);
    Console->EndRun();
    return PrintRun(result, colour);
}

// Every exam site of parent, one after the other, then the summary.
int PackEachSite(const std::string& parent, const std::string& programDir, bool colour,
                 const CancelFlag& cancel) {
    const std::vector<BatchSite> sites = FindSites(AbsoluteFolder(parent));
    if (sites.empty()) {
        Say(parent + "：这个文件夹下没有考点文件夹（或它自己就有照片），没有逐个压包。");
        return ExitNotAttempted;
    }
    std::vector<uint64_t> bytes;
    for (const BatchSite& site : sites) bytes.push_back(site.PhotoBytes);
    Console->BeginBatch(std::move(bytes));

    int status = ExitPacked;
    BatchRequest request;
    request.Sites = sites;
    request.ProgramDir = programDir;
    request.Cancel = &cancel;
    request.SiteStarting = [&](size_t site) {
        Console->BeginSite(site, sites.size(), sites[site].Name);
    };
    request.Progress = [](const BatchProgress& progress) { Console->Progress(progress.Run); };
    request.SiteEnded = [&](const SiteRun& run) {
        Console->EndRun();
        WriteOut("==> " + ConsoleSafe(run.Site.Name) + " <==\n");
        status = std::max(status, PrintRun(run.Result, colour).Status);
    };
    const BatchResult batch = RunBatch(request);
    std::string summary = BatchSummaryText(SummariseBatch(batch));
    for (size_t at; (at = summary.find("\r\n")) != std::string::npos;) summary.erase(at, 1);
    WriteOut("\n" + summary);
    if (!batch.StopReason.empty() || batch.Runs.size() < batch.SiteCount)
        status = std::max(status, ExitPackFailed);
    return status;
}

// The status to exit with once the output is all written.
int AfterOutput(int status) {
    if (OutputError == 0) return status;
    Say("cannot write to standard output: " + std::generic_category().message(OutputError));
    return std::max(status, ExitPackFailed);
}

bool BothStreamsOnATerminal() {
    return isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
}

int Main(const std::vector<std::string>& args) {
    const CliOptions options = ParseCliOptions(args);
    if (options.Error.empty() && !options.Help && !options.Version && options.Fix)
        return HandOverToFix(args, options.Folders.front());

    // Then, before any thread: the signals become a cancel request.
    CancelFlag cancel;
    InterruptWatch interrupts(cancel);
    PrepareConsoleOutput();
    ErrorConsole console(BothStreamsOnATerminal());
    Console = &console;

    if (!options.Error.empty()) {
        Say(options.Error);
        Tell("Try 'photopack-cli --help' for more information.");
        return ExitUsage;
    }
    if (options.Help) {
        WriteOut(UsageText());
        return AfterOutput(0);
    }
    if (options.Version) {
        WriteOut(std::string("photopack-cli ") + PHOTOPACK_VERSION + "\n");
        return AfterOutput(0);
    }

    // A failed tool run prints its masked log line; the password warning goes to
    // standard error below instead.
    SetConsoleBuild(true);
    SetConsoleLineSink(&LogToConsole);
    RunLog().Config().Outputs |= LogOutputConsole;
    RunLog().Config().LevelMask = LogLevelErr;

    const std::string programDir = ProgramDirectory();
    if (const auto password = ReadArchivePassword(programDir);
        password && !IsWellFormedArchivePassword(*password))
        Say(OddPasswordNotice());
    // Before any tool can show the password to other local users.
    if (PasswordOnCommandLineWanted(programDir)) Say(PasswordOnCommandLineNotice());

    const bool colour = options.Colour == ColourMode::Always ||
                        (options.Colour == ColourMode::Auto && isatty(STDOUT_FILENO) == 1);
    if (options.Each) {
        const int status = PackEachSite(options.Folders.front(), programDir, colour, cancel);
        SetConsoleLineSink(nullptr);
        if (const int signal = interrupts.Signal()) return ExitSignalBase + signal;
        const int final = AfterOutput(status);
        Console = nullptr;
        return final;
    }
    if (options.Folders.size() == 1)
        if (const size_t sites = FindSites(AbsoluteFolder(options.Folders.front())).size())
            Say(BatchQuestionText(sites) + "加上 --each 即逐个检查并压包。");
    int status = ExitPacked;
    for (const std::string& folder : options.Folders) {
        if (cancel.IsRequested()) break;
        if (options.Folders.size() > 1) WriteOut("==> " + ConsoleSafe(folder) + " <==\n");
        FolderRun run;
        try {
            run = PackOneFolder(folder, programDir, colour, cancel);
        } catch (const std::exception& error) {
            console.EndRun();
            Say(folder + ": " + error.what());
        }
        status = std::max(status, run.Status);
        if (run.Cancelled) break;
    }

    SetConsoleLineSink(nullptr);
    if (const int signal = interrupts.Signal()) return ExitSignalBase + signal;
    status = AfterOutput(status);
    Console = nullptr;
    return status;
}

}  // namespace
}  // namespace qolt

// The console's code page is left to PrepareConsoleOutput, which puts the one it
// found back at exit: a switch to UTF-8 made here first would be what it found.
int qolt::Utf8Main(int argc, char** argv) {
    // Before the password is read: no core file may hold it.
    qolt::KeepOutOfCrashDumps();
    // What escapes a run (no memory, the program's own folder unreadable) is a
    // reason on standard error, not an abort.
    try {
        return qolt::Main(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        const std::string line = "photopack-cli: " + qolt::ConsoleSafe(error.what()) + "\n";
        std::fputs(line.c_str(), stderr);
        return qolt::ExitPackFailed;
    }
}
