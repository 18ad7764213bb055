/*
 * Keeps message lines and the status line on standard error from mixing, with one mutex over the
 * drawing state and the estimates. BeginRun or BeginSite starts a run, Progress feeds the
 * estimates and redraws, and EndRun clears the line. For a batch, BeginBatch comes before the
 * first BeginSite, so that the batch estimate exists when the site starts. The methods ending in
 * Locked expect Guard to be held already. A ticker thread, started only with the status line on,
 * redraws when progress is quiet.
 */
#include "ErrorConsole.h"

#include <unistd.h>

#include <cstdio>

#include "cli/ConsoleSetup.h"
#include "cli/ProgressText.h"
#include "cli/TerminalText.h"

namespace qolt {

namespace {

constexpr auto RedrawAtMost = std::chrono::milliseconds(100);
constexpr auto TickEvery = std::chrono::seconds(1);
constexpr const char* ClearLine = "\r\x1b[K";

bool Write(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stderr) == bytes.size() &&
           std::fflush(stderr) == 0;
}

// The terminal's width, less one column: a line that reaches the last column
// makes some terminals wrap, and then the redraw lands on a new line.
size_t UsableColumns() {
    const int known = ErrorConsoleColumns();
    const int columns = known > 0 ? known : 80;
    return static_cast<size_t>(columns > 1 ? columns - 1 : 1);
}

}  // namespace

ErrorConsole::ErrorConsole(bool statusLine) : StatusLine(statusLine) {
    // Ticker is the last member declared, so everything Tick uses is constructed before the thread
    // starts.
    if (StatusLine) Ticker = std::thread([this] { Tick(); });
}

ErrorConsole::~ErrorConsole() {
    {
        // Stopping is set under Guard so that the ticker cannot miss it between its check and its
        // wait. The block then releases Guard, which the ticker needs to wake and leave before the
        // join.
        std::lock_guard lock(Guard);
        Stopping = true;
        ClearLocked();
    }
    Wake.notify_all();
    if (Ticker.joinable()) Ticker.join();
}

bool ErrorConsole::Line(std::string_view text) {
    std::lock_guard lock(Guard);
    ClearLocked();
    const bool written = Write(ConsoleSafe(text) + "\n");
    if (Running) DrawLocked();
    return written;
}

void ErrorConsole::BeginRun(std::string_view folder) {
    std::lock_guard lock(Guard);
    Running = true;
    Folder = ConsoleSafe(folder);
    Last = RunProgress{};
    AnyProgress = false;
    Estimate.Start(Clock::now());
    DrawLocked();
}

void ErrorConsole::Progress(const RunProgress& progress) {
    std::lock_guard lock(Guard);
    if (!Running) return;
    const Clock::time_point now = Clock::now();
    const bool newPhase = !AnyProgress || progress.Phase != Last.Phase;
    Estimate.Update(progress, now);
    if (Batch) Batch->Update(progress, now);
    // A phase's start and end are always drawn, whatever came just before.
    // A byte total still growing is met by the bytes done at times before the end.
    const bool phaseDone =
        progress.BytesTotal > 0 && progress.FilesUnsized == 0
            ? progress.BytesDone == progress.BytesTotal
            : progress.FilesTotal > 0 && progress.FilesDone == progress.FilesTotal;
    Last = progress;
    AnyProgress = true;
    if (newPhase || phaseDone || now - LastDrawn >= RedrawAtMost) DrawLocked();
}

void ErrorConsole::BeginBatch(std::vector<uint64_t> siteBytes) {
    std::lock_guard lock(Guard);
    Batch.emplace(std::move(siteBytes));
}

void ErrorConsole::BeginSite(size_t site, size_t siteCount, std::string_view name) {
    std::lock_guard lock(Guard);
    Running = true;
    // Sites count from 0 but are shown from 1: site 0 of 12 reads "第 1 / 12".
    Folder = "第 " + std::to_string(site + 1) + " / " + std::to_string(siteCount) + " 个考点 " +
             ConsoleSafe(name);
    Last = RunProgress{};
    AnyProgress = false;
    const Clock::time_point now = Clock::now();
    Estimate.Start(now);
    if (Batch) Batch->StartSite(site, now);
    DrawLocked();
}

void ErrorConsole::EndRun() {
    std::lock_guard lock(Guard);
    // Running is tested first, so a second EndRun does not end the site twice.
    if (Running && Batch) Batch->EndSite(Clock::now());
    Running = false;
    ClearLocked();
}

void ErrorConsole::DrawLocked() {
    // Without a status line Shown stays false, so ClearLocked writes no escape sequences either.
    if (!StatusLine) return;
    LastDrawn = Clock::now();
    const auto remaining = Batch ? Batch->Remaining(LastDrawn) : Estimate.Remaining(LastDrawn);
    Write(ClearLine +
          ProgressText(Folder, Last, Estimate.PhaseElapsed(LastDrawn), remaining, UsableColumns()));
    Shown = true;
}

void ErrorConsole::ClearLocked() {
    if (!Shown) return;
    Write(ClearLine);
    Shown = false;
}

void ErrorConsole::Tick() {
    std::unique_lock lock(Guard);
    while (!Stopping) {
        Wake.wait_for(lock, TickEvery);
        // The wait can end early, so the time since the last draw decides: a tick 0.5 s after a
        // draw skips, and the next one draws.
        if (!Stopping && Running && Clock::now() - LastDrawn >= TickEvery) DrawLocked();
    }
}

}  // namespace qolt
