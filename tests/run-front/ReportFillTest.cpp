/*
 * Checks that a report added to a view a few lines at a time ends up the same as one written in a
 * single go. Each test makes a check session and a pack outcome, drives a ReportFill over them
 * until it is done, and compares the view with a second one filled by WriteReport.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/PhotoChecks.h"
#include "platform/Text.h"
#include "run-front/ReportFill.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

struct FillCase {
    const char* Name;
    std::vector<std::string> Paths;  // classified by name alone: none of them exists
    PackResult Result;
};

// The entries come from the real classifier, in the order of the paths, so their reasons are not
// made up here.
CheckSession SessionOf(const FillCase& c) {
    CheckSession session;
    for (const std::string& path : c.Paths) ClassifyPhoto(session, path);
    return session;
}

PackOutcome OutcomeOf(const FillCase& c) {
    PackOutcome outcome;
    outcome.Result = c.Result;
    if (c.Result == PackResult::Succeeded) outcome.ArchivePath = "/照片/第一批.uif";
    return outcome;
}

// Takes one colour for each byte of the text, or none where no colour is set, so a range that is
// off by a single byte makes the lists differ.
std::vector<std::optional<Rgb>> ColoursOf(const MemoryReportView& view) {
    std::vector<std::optional<Rgb>> colours;
    for (size_t i = 0; i < view.Text().size(); ++i) colours.push_back(view.ColourAt(i));
    return colours;
}

// The three cases without paths try an empty session under each of the pack results used here.
const std::vector<FillCase> Cases = {
    {"failures",
     {"/无/考生0001.png", "/无/备注.txt", "/无/考生0003.bmp"},
     PackResult::NotAttempted},
    {"one failure", {"/无/a.gif"}, PackResult::NotAttempted},
    {"nothing", {}, PackResult::NotAttempted},
    {"packed", {}, PackResult::Succeeded},
    {"pack failed", {}, PackResult::Failed},
};

// Sliced at any size, after text that was there before, the view ends as
// WriteReport leaves it: every byte, every colour, the selection.
TEST(ReportFillTest, EndsAsTheDirectWritingWould) {
    for (const FillCase& c : Cases) {
        const CheckSession session = SessionOf(c);
        const PackOutcome outcome = OutcomeOf(c);
        MemoryReportView direct;
        // The earlier line shifts the whole report, so a fill that counted offsets from its own
        // first line, not from the view's start, would colour or select the wrong text.
        direct.AddLine("之前的一行");
        WriteReport(session, outcome, direct);
        // Slices of 1, 2 and 3 lines cut the same report at different places.
        for (const size_t slice : {size_t{1}, size_t{2}, size_t{3}, size_t{1000}}) {
            SCOPED_TRACE(std::string(c.Name) + ", lines per slice " + std::to_string(slice));
            ReportFill fill(session, outcome);
            MemoryReportView sliced;
            sliced.AddLine("之前的一行");
            size_t slices = 0;
            while (!fill.Done()) {
                const size_t before = fill.LinesAdded();
                fill.AddSome(sliced, slice);
                // A call that added nothing would keep the loop going for ever, so the test stops
                // here at once.
                ASSERT_GT(fill.LinesAdded(), before);
                ASSERT_LE(fill.LinesAdded() - before, slice);
                ++slices;
            }
            EXPECT_EQ(fill.LinesAdded(), fill.LineCount());
            // The division rounds up: 7 lines at 3 a slice need (7 + 2) / 3 = 3 slices. It holds
            // only if each slice but the last is full.
            EXPECT_EQ(slices, (fill.LineCount() + slice - 1) / slice);
            EXPECT_EQ(sliced.Text(), direct.Text());
            EXPECT_EQ(ColoursOf(sliced), ColoursOf(direct));
            EXPECT_EQ(sliced.SelectionStart(), direct.SelectionStart());
            EXPECT_EQ(sliced.SelectionLength(), direct.SelectionLength());
        }
    }
}

// A colouring that spans many lines (the whole failure block) is split across
// slices without a gap or a spill into the lines after it.
TEST(ReportFillTest, ColourOfALongBlockCrossesSlices) {
    FillCase many{"many", {}, PackResult::NotAttempted};
    for (int i = 0; i < 50; ++i) many.Paths.push_back("/无/考生" + std::to_string(i) + ".txt");
    const CheckSession session = SessionOf(many);
    ReportFill fill(session, PackOutcome{});
    MemoryReportView view;
    fill.AddSome(view, 5);
    // Mid-way, the block added so far is red to its last byte.
    ASSERT_FALSE(fill.Done());
    // The text ends in \r\n, so size minus 3 is the last byte of the last line itself.
    ASSERT_EQ(view.ColourAt(view.Text().size() - 3), ReportRed);
    while (!fill.Done()) fill.AddSome(view, 5);
    MemoryReportView direct;
    WriteReport(session, PackOutcome{}, direct);
    EXPECT_EQ(ColoursOf(view), ColoursOf(direct));
}

// Here the fill picks the slice size itself. With over 10000 lines waiting, the first call must
// stop somewhere from 1 to 2000; the second, given true, has to add all the rest.
TEST(ReportFill, ASliceEndsWithinItsLinesAndTheRestGoesInAtOnceBeforeAClose) {
    CheckSession session;
    for (int i = 0; i < 10000; ++i)
        RecordEntry(session, {"备注.txt", CheckVerdict::Failed, CheckReason::WrongType, {}, 0, 0});
    ReportFill fill(session, PackOutcome{});
    ASSERT_GT(fill.LineCount(), 10000u);
    MemoryReportView view;
    fill.AddSlice(view);
    EXPECT_GE(fill.LinesAdded(), 1u) << "every slice moves on";
    EXPECT_LE(fill.LinesAdded(), 2000u) << "the event loop turns again soon";
    EXPECT_FALSE(fill.Done());
    fill.AddSlice(view, true);
    EXPECT_TRUE(fill.Done());
    MemoryReportView direct;
    WriteReport(session, PackOutcome{}, direct);
    EXPECT_EQ(view.Text(), direct.Text());
}

}  // namespace
}  // namespace qolt
