#include "ReportFill.h"

#include <algorithm>
#include <string_view>

#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

constexpr std::string_view LineEnd = "\r\n";

}  // namespace

ReportFill::ReportFill(const CheckSession& session, const PackOutcome& outcome) {
    MemoryReportView rendered;
    WriteReport(session, outcome, rendered);
    Rendered = rendered.Text();
    for (size_t at = Rendered.find(LineEnd); at != std::string::npos;
         at = Rendered.find(LineEnd, at + 2))
        ++Lines;
    for (size_t i = 0; i < Rendered.size();) {
        const std::optional<Rgb> colour = rendered.ColourAt(i);
        size_t end = i + 1;
        while (end < Rendered.size() && rendered.ColourAt(end) == colour) ++end;
        if (colour) Runs.push_back({i, end - i, *colour});
        i = end;
    }
    SelectionStart = rendered.SelectionStart();
    SelectionLength = rendered.SelectionLength();
    if (SelectionLength > 0) SelectionColour = rendered.ColourAt(SelectionStart);
}

void ReportFill::AddSome(ReportView& view, size_t maxLines) {
    if (Done()) return;
    // Where the report starts in the view; asked once, as a view's text may be large.
    if (Next == 0) Origin = view.Text().size();
    const size_t start = Next;
    size_t end = start;
    size_t count = 0;
    do {
        end = Rendered.find(LineEnd, end);
        // Every line of the rendered text ends with CR LF.
        end = end == std::string::npos ? Rendered.size() : end + LineEnd.size();
        ++count;
    } while (count < maxLines && end < Rendered.size());
    // The view adds the last CR LF itself; inner ones become line breaks as they did.
    view.AddLine(std::string_view(Rendered).substr(start, end - start - LineEnd.size()));
    Next = end;
    Added += count;

    for (; NextRun < Runs.size() && Runs[NextRun].Start < end; ++NextRun) {
        ColourRun& run = Runs[NextRun];
        const size_t length = std::min(run.Length, end - run.Start);
        view.ColourRange(Origin + run.Start, length, run.Colour);
        if (length < run.Length) {
            // The rest of the run lies in lines still to come.
            run.Start += length;
            run.Length -= length;
            break;
        }
    }
    if (Done() && SelectionColour)
        view.ColourRange(Origin + SelectionStart, SelectionLength, *SelectionColour);
}

}  // namespace qolt
