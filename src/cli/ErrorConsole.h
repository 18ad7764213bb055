#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <optional>
#include <vector>

#include "run-front/BatchEstimate.h"
#include "run-front/RunEstimate.h"
#include "run-model/RunControl.h"

namespace qolt {

// Standard error of the console companion: whole lines of messages and, when it
// is on a terminal, one status line below them with the run's progress, redrawn
// in place (and each second, so that the time moves while a tool runs).
class ErrorConsole {
  public:
    explicit ErrorConsole(bool statusLine);
    ~ErrorConsole();
    ErrorConsole(const ErrorConsole&) = delete;
    ErrorConsole& operator=(const ErrorConsole&) = delete;

    // Writes the text, made terminal-safe, as one line; false when standard error
    // did not take it. The status line, if shown, is redrawn below it.
    [[nodiscard]] bool Line(std::string_view text);

    // Any thread; progress is drawn for the folder until EndRun clears it.
    void BeginRun(std::string_view folder);
    void Progress(const RunProgress& progress);
    void EndRun();
    // A batch of sites with these photo bytes: each site's run is begun with
    // BeginSite instead, and the time left is the whole batch's.
    void BeginBatch(std::vector<uint64_t> siteBytes);
    void BeginSite(size_t site, size_t siteCount, std::string_view name);

  private:
    using Clock = std::chrono::steady_clock;

    void DrawLocked();
    void ClearLocked();
    void Tick();

    const bool StatusLine;
    std::mutex Guard;
    std::condition_variable Wake;
    bool Stopping = false;
    bool Running = false;  // between BeginRun and EndRun
    bool Shown = false;    // a status line is on the screen
    std::string Folder;    // terminal-safe
    RunProgress Last;
    bool AnyProgress = false;  // Last came from the run, not from BeginRun
    RunEstimate Estimate;
    std::optional<BatchEstimate> Batch;
    Clock::time_point LastDrawn;
    std::thread Ticker;
};

}  // namespace qolt
