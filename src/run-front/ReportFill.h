#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "FillPace.h"
#include "run-model/CheckSession.h"
#include "run-model/PackOutcome.h"
#include "run-model/ReportView.h"

namespace qolt {

// A run's report written ahead of time, then added to a window's view a few
// lines at a time, so that the window can turn its event loop in between. The
// view ends with the same text, the same colours and the same selection as if
// WriteReport had written into it directly.
class ReportFill {
  public:
    ReportFill() = default;
    // The rendering reads only its arguments: it may run on any thread.
    ReportFill(const CheckSession& session, const PackOutcome& outcome);

    bool Done() const { return Next >= Rendered.size(); }
    // Adds up to maxLines more lines (at least one) with their colours; after
    // the last, selects the last colouring and scrolls to it.
    void AddSome(ReportView& view, size_t maxLines);
    // The part a window adds before its event loop turns again: as many lines
    // as the slices so far say take about 12 ms, 50 to 2000 (the turn itself,
    // a repaint, takes some milliseconds more; a slow view, such as a RichEdit
    // under wine, gets slices that small); all that is left when the window is
    // about to close, and is painted no more.
    void AddSlice(ReportView& view, bool rest = false);
    size_t LinesAdded() const { return Added; }
    size_t LineCount() const { return Lines; }
    // The whole report, as the view will hold it from where the fill began.
    const std::string& Text() const { return Rendered; }

  private:
    std::string Rendered;
    // Offsets into Rendered.
    std::vector<ColourRun> Runs;
    // The current slice's part of Runs, as offsets into the view; kept for its storage.
    std::vector<ColourRun> SliceRuns;
    size_t SelectionStart = 0;
    size_t SelectionLength = 0;
    std::optional<Rgb> SelectionColour;
    size_t Lines = 0;
    size_t Origin = 0;
    size_t Next = 0;
    size_t NextRun = 0;
    size_t Added = 0;
    FillPace Pace{std::chrono::milliseconds(12), 50, 2000};
};

}  // namespace qolt
