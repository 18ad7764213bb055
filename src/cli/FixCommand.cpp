#include "FixCommand.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "check/RunControl.h"
#include "cli/TerminalText.h"
#include "fix/FixPhotos.h"
#include "fix/FixSummary.h"

namespace qolt {

namespace {

constexpr int ExitAllFixed = 0;
constexpr int ExitSomeNotFixed = 1;
constexpr int ExitNothingDone = 2;
constexpr int ExitInterrupted = 130;

std::atomic<CancelFlag*> InterruptTarget{nullptr};

void OnInterrupt(int) {
    if (CancelFlag* flag = InterruptTarget.load()) flag->Request();
}

// Ctrl-C asks the run to stop between photos, so it can take its half-written folder away.
class InterruptCancels {
  public:
    explicit InterruptCancels(CancelFlag& flag) {
        InterruptTarget = &flag;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &OldInt);
        sigaction(SIGTERM, &action, &OldTerm);
    }
    ~InterruptCancels() {
        sigaction(SIGINT, &OldInt, nullptr);
        sigaction(SIGTERM, &OldTerm, nullptr);
        InterruptTarget = nullptr;
    }
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

  private:
    struct sigaction OldInt {};
    struct sigaction OldTerm {};
};

void Write(FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

int RunFixCommand(const std::string& folder) {
    CancelFlag cancel;
    InterruptCancels interrupts(cancel);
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
