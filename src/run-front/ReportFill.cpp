#include "ReportFill.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <string_view>

#include "run-model/WriteReport.h"

namespace qolt {
namespace {

constexpr std::string_view LineEnd = "\r\n";

// The text as written and what its colourings painted, later ones over earlier
// ones: a handful of ranges, where a colour for each byte would take four
// bytes more for every byte of a large report.
class PaintedText : public ReportView {
  public:
    void Clear() override {
        Content.clear();
        Paint.clear();
    }
    void AddLine(std::string_view text) override { Content.append(text).append(LineEnd); }
    std::string Text() const override { return Content; }
    void ColourRange(size_t start, size_t length, Rgb colour) override {
        start = std::min(start, Content.size());
        length = std::min(length, Content.size() - start);
        LastStart = start;
        LastLength = length;
        LastColour = colour;
        if (length == 0) return;
        const size_t end = start + length;
        const std::optional<Rgb> after = ColourAt(end);
        Paint.erase(Paint.lower_bound(start), Paint.upper_bound(end));
        Paint[start] = colour;
        Paint[end] = after;
    }

    std::optional<Rgb> ColourAt(size_t offset) const {
        const auto next = Paint.upper_bound(offset);
        return next == Paint.begin() ? std::nullopt : std::prev(next)->second;
    }

    std::string Content;
    // Each key's colour holds up to the next key.
    std::map<size_t, std::optional<Rgb>> Paint;
    size_t LastStart = 0;
    size_t LastLength = 0;
    Rgb LastColour;
};

}  // namespace

void ReportFill::AddSlice(ReportView& view, bool rest) {
    const auto begun = std::chrono::steady_clock::now();
    const size_t before = Added;
    AddSome(view, rest ? Lines : Pace.Lines());
    Pace.Took(Added - before, std::chrono::steady_clock::now() - begun);
}

ReportFill::ReportFill(const CheckSession& session, const PackOutcome& outcome) {
    PaintedText written;
    WriteReport(session, outcome, written);
    Rendered = std::move(written.Content);
    for (size_t at = Rendered.find(LineEnd); at != std::string::npos;
         at = Rendered.find(LineEnd, at + 2))
        ++Lines;
    for (auto at = written.Paint.begin(); at != written.Paint.end(); ++at) {
        const auto next = std::next(at);
        const size_t end = next == written.Paint.end() ? Rendered.size() : next->first;
        if (!at->second || end <= at->first) continue;
        const Rgb colour = *at->second;
        if (!Runs.empty() && Runs.back().Colour == colour &&
            Runs.back().Start + Runs.back().Length == at->first)
            Runs.back().Length = end - Runs.back().Start;
        else
            Runs.push_back({at->first, end - at->first, colour});
    }
    SelectionStart = written.LastStart;
    SelectionLength = written.LastLength;
    if (SelectionLength > 0) SelectionColour = written.LastColour;
}

void ReportFill::AddSome(ReportView& view, size_t maxLines) {
    if (Done()) return;
    // Where the report starts in the view; asked once, as a view's text may be large.
    if (Next == 0) {
        Origin = view.Text().size();
        view.Reserve(Rendered.size());
    }
    const size_t start = Next;
    size_t end = start;
    size_t count = 0;
    do {
        end = Rendered.find(LineEnd, end);
        // Every line of the rendered text ends with CR LF.
        end = end == std::string::npos ? Rendered.size() : end + LineEnd.size();
        ++count;
    } while (count < maxLines && end < Rendered.size());
    Next = end;
    Added += count;

    SliceRuns.clear();
    for (; NextRun < Runs.size() && Runs[NextRun].Start < end; ++NextRun) {
        ColourRun& run = Runs[NextRun];
        const size_t length = std::min(run.Length, end - run.Start);
        SliceRuns.push_back({Origin + run.Start, length, run.Colour});
        if (length < run.Length) {
            // The rest of the run lies in lines still to come.
            run.Start += length;
            run.Length -= length;
            break;
        }
    }
    // The view adds the last CR LF itself; inner ones become line breaks as they did.
    view.AddColouredLines(std::string_view(Rendered).substr(start, end - start - LineEnd.size()),
                          SliceRuns);
    if (Done() && SelectionColour)
        view.ColourRange(Origin + SelectionStart, SelectionLength, *SelectionColour);
}

}  // namespace qolt
