/*
 * Runs the fix in this process and turns its result into console text and an exit status.
 * FixPhotos does the work, with a cancel flag set by signals and, on a terminal, a callback that
 * redraws one progress line. Afterwards an error is handled first, then cancellation, and only a
 * completed run prints the summary and the photos that failed.
 */
#include "FixCommand.h"

#include <unistd.h>

#include <cstdio>

#include "cli/ConsoleSetup.h"
#include "cli/InterruptWatch.h"
#include "cli/TerminalText.h"
#include "fix/FixPhotos.h"
#include "fix/FixSummary.h"
#include "run-model/RunControl.h"

namespace qolt {

namespace {

constexpr int ExitAllFixed = 0;
constexpr int ExitSomeNotFixed = 1;
constexpr int ExitNothingDone = 2;
// 130 is the shell's convention for SIGINT, 128 + 2; it is returned for SIGTERM and SIGHUP as
// well.
constexpr int ExitInterrupted = 130;

void Write(FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

int RunFixCommand(const std::string& folder) {
    // Ctrl-C asks the run to stop between photos, so it can take its half-written folder away.
    CancelFlag cancel;
    // Declared after cancel, so its thread is joined before the flag it refers to goes away. It
    // comes before FixPhotos so that threads started later inherit the blocked signals.
    InterruptWatch interrupts(cancel);
    PrepareConsoleOutput();
    const bool onTerminal = isatty(STDERR_FILENO) == 1;
    bool progressShown = false;

    FixRequest request;
    request.Folder = folder;
    request.Control.Cancel = &cancel;
    if (onTerminal) {
        request.Control.Progress = [&progressShown](const RunProgress& progress) {
            Write(stderr, "\r\x1b[K正在修正相片 " + std::to_string(progress.FilesDone) + "/" +
                              std::to_string(progress.FilesTotal) + " …");
            progressShown = true;
        };
    }
    const FixResult result = FixPhotos(request);
    // Clears the progress line so that the result starts on an empty one.
    if (progressShown) Write(stderr, "\r\x1b[K");

    if (!result.Error.empty()) {
        Write(stderr, "photopack-cli: " + ConsoleSafe(folder) + ": " + result.Error + "\n");
        return ExitNothingDone;
    }
    if (result.Cancelled) {
        Write(stderr, "photopack-cli: 修正已取消，没有留下新文件夹\n");
        return ExitInterrupted;
    }
    Write(stdout, FixSummaryText(result, ConsoleSafe, false));
    for (const FixedPhoto& photo : result.Photos) {
        if (photo.Outcome != FixOutcome::NotFixed) continue;
        Write(stderr, "photopack-cli: 无法修正 " + ConsoleSafe(photo.Name) + "：" +
                          ConsoleSafe(photo.Reason) + "\n");
    }
    return result.Count(FixOutcome::NotFixed) > 0 ? ExitSomeNotFixed : ExitAllFixed;
}

}  // namespace qolt
