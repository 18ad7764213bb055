// photopack-cli: the check-and-pack command of the window program, for a terminal
// and for scripts.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "check/CheckSession.h"
#include "check/MemoryReportView.h"
#include "check/ScanFolder.h"
#include "cli/CliOptions.h"
#include "cli/ConsoleReport.h"
#include "cli/FixCommand.h"
#include "log/qoltLogger.h"
#include "packer/ArchivePassword.h"
#include "packer/FinishRun.h"
#include "platform/Files.h"
#include "platform/Program.h"

namespace qolt {
namespace {

constexpr int ExitPacked = 0;
constexpr int ExitNotAttempted = 1;
constexpr int ExitPackFailed = 2;
constexpr int ExitUsage = 64;

constexpr const char* Usage =
    "Usage: photopack-cli [options] FOLDER...\n"
    "Checks the photos in each FOLDER and, when none fails and at least one is accepted,\n"
    "packs the folder into FOLDER.uif beside it. Prints each folder's report.\n"
    "\n"
    "Options:\n"
    "  --color=WHEN  colour the report: auto (when standard output is a terminal),\n"
    "                always or never; --color alone is always\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "  --            end of options (for a folder whose name starts with \"-\")\n"
    "\n"
    "The archive password comes from QOLT_ARCHIVE_PASSWORD, else from the first line of\n"
    "archive-password beside the program.\n"
    "\n"
    "Exit status: 0 every folder packed, 1 some folder not packed because of failed or\n"
    "missing photos, 2 some pack failed, 64 usage error.\n";

void WriteOut(FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// A status line on the terminal only; it never reaches the report.
class Progress {
  public:
    Progress() : OnTerminal(isatty(STDERR_FILENO) == 1) {}
    ~Progress() { Clear(); }
    void Show(const std::string& text) {
        if (!OnTerminal) return;
        WriteOut(stderr, "\r\x1b[K" + text);
        Shown = true;
    }
    void Clear() {
        if (!Shown) return;
        WriteOut(stderr, "\r\x1b[K");
        Shown = false;
    }

  private:
    bool OnTerminal;
    bool Shown = false;
};

// The run's folder as an absolute path, since the tools run in "/".
std::string AbsoluteFolder(const std::string& folder) {
    return std::filesystem::absolute(folder).lexically_normal().string();
}

int PackOneFolder(const std::string& folder, const std::string& programDir, bool colour,
                  Progress& progress) {
    const std::string absolute = AbsoluteFolder(folder);
    if (!DirectoryExists(absolute)) WriteOut(stderr, "photopack-cli: " + folder + ": 不是文件夹\n");

    CheckSession session;
    ResetSession(session);
    MemoryReportView view;
    view.Clear();
    progress.Show("正在检查 " + folder + " …");
    const std::string dir = ScanFolder(session, absolute);
    if (session.FailCount == 0 && (session.WarnCount > 0 || session.PassCount > 0))
        progress.Show("正在压包 " + folder + " …");
    const PackOutcome outcome = FinishRun(session, dir, view, programDir);
    progress.Clear();

    WriteOut(stdout, ConsoleReport(view, colour));
    if (!outcome.Reason.empty()) WriteOut(stderr, "photopack-cli: " + outcome.Reason + "\n");
    switch (outcome.Result) {
        case PackResult::Succeeded:
            return ExitPacked;
        case PackResult::NotAttempted:
            return ExitNotAttempted;
        case PackResult::Failed:
            break;
    }
    return ExitPackFailed;
}

int Main(const std::vector<std::string>& args) {
    const CliOptions options = ParseCliOptions(args);
    if (!options.Error.empty()) {
        WriteOut(stderr, "photopack-cli: " + options.Error +
                             "\nTry 'photopack-cli --help' for more information.\n");
        return ExitUsage;
    }
    if (options.Help) {
        WriteOut(stdout, std::string(Usage) + FixUsage);
        return 0;
    }
    if (options.Version) {
        WriteOut(stdout, std::string("photopack-cli ") + PHOTOPACK_VERSION + "\n");
        return 0;
    }
    if (options.Fix) return RunFixCommand(options.Folders.front());

    // A failed tool run prints its masked log line; the password warning goes to
    // standard error below instead, so that the report stays clean.
    SetConsoleBuild(true);
    RunLog().Config().Outputs |= LogOutputConsole;
    RunLog().Config().LevelMask = LogLevelErr;

    const std::string programDir = ProgramDirectory();
    if (const auto password = ReadArchivePassword(programDir);
        password && !IsWellFormedArchivePassword(*password))
        WriteOut(stderr,
                 "photopack-cli: warning: the archive password is not 22 lower-case letters "
                 "and digits; it is used as given\n");

    const bool colour = options.Colour == ColourMode::Always ||
                        (options.Colour == ColourMode::Auto && isatty(STDOUT_FILENO) == 1);
    Progress progress;
    int status = ExitPacked;
    for (const std::string& folder : options.Folders) {
        if (options.Folders.size() > 1) WriteOut(stdout, "==> " + folder + " <==\n");
        int folderStatus = ExitPackFailed;
        try {
            folderStatus = PackOneFolder(folder, programDir, colour, progress);
        } catch (const std::exception& error) {
            progress.Clear();
            WriteOut(stderr, "photopack-cli: " + folder + ": " + error.what() + "\n");
        }
        status = std::max(status, folderStatus);
    }
    return status;
}

}  // namespace
}  // namespace qolt

int main(int argc, char** argv) {
    return qolt::Main(std::vector<std::string>(argv + 1, argv + argc));
}
