/*
 * Runs the report writer against an in-memory view and compares the result line by line, text and
 * colour together. Lines cuts the view's text at CR LF and reduces the colours of each line's
 * bytes to one Colour through Classify, and ExpectLines compares that with a table of expected
 * lines. Offsets are byte offsets into Text(), which ColourAt and SelectionStart share. The later
 * tests go below the report, to phrase highlighting and to the view's own record of colours.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "JpegFixtures.h"
#include "TempDir.h"
#include "check/PhotoChecks.h"
#include "run-model/HighlightPhrase.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

using test::MakeJpeg;
using test::TempDir;
using test::WriteFile;

// The parentheses matter: with braces the two values would be taken as a list of characters,
// giving the two-character string "^-" instead of 94 dashes.
const std::string Sep(94, '-');
// Follows the file name directly in a warning line, so the leading and trailing spaces are part of
// the expected text.
const std::string Proportion = "   文件比例与系统需要求比例(宽*高：390*567)不符 ";

// Mixed is the value for whatever no expected line should have, so a partly coloured line fails
// its comparison.
enum class Colour { None, Red, Blue, Mixed };

struct Line {
    std::string text;
    Colour colour;
};

// An uncoloured byte counts as a member of the set too, so a line with red and plain bytes has two
// members and comes out as Mixed. An empty line has no members and gives None. A single colour
// other than the two report colours also gives Mixed.
Colour Classify(const std::set<std::optional<Rgb>>& seen) {
    if (seen.empty()) return Colour::None;
    if (seen.size() > 1) return Colour::Mixed;
    const auto& only = *seen.begin();
    if (!only) return Colour::None;
    if (*only == ReportRed) return Colour::Red;
    if (*only == ReportBlue) return Colour::Blue;
    return Colour::Mixed;
}

// Splits the view into lines; a line's colour is that of all its characters.
std::vector<Line> Lines(const MemoryReportView& view) {
    const std::string text = view.Text();
    std::vector<Line> lines;
    size_t start = 0;
    // Stepping over both bytes of the break keeps empty lines: "a\r\n\r\n" gives "a" from 0 to 1,
    // then an empty line at 3, and leaves start at 5, the text's size.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::set<std::optional<Rgb>> seen;
        // The CR and LF themselves are left out, so a test that cares about the colour of a break
        // has to ask ColourAt itself.
        for (size_t i = start; i < end; ++i) seen.insert(view.ColourAt(i));
        lines.push_back({text.substr(start, end - start), Classify(seen)});
    }
    // Text after the last break would not become a line, so it is reported here rather than
    // silently dropped.
    EXPECT_EQ(start, text.size()) << "the text must end with a line break";
    return lines;
}

void ExpectLines(const MemoryReportView& view, const std::vector<Line>& expected) {
    const auto actual = Lines(view);
    // The assertion leaves this helper before the loop could index past the shorter list; the
    // calling test itself goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].text, expected[i].text) << "line " << i + 1;
        EXPECT_EQ(actual[i].colour, expected[i].colour)
            << "line " << i + 1 << ": " << actual[i].text;
    }
}

std::string Tally(int fail, int warn, int pass) {
    return "未通过检查文件数 ( " + std::to_string(fail) + " )     警告文件数 ( " +
           std::to_string(warn) + " )     通过检查文件数 ( " + std::to_string(pass) + " )     ";
}

// The counts are taken as given and not derived from the entries, so a caller has to keep the two
// in step.
CheckSession Session(int fail, int warn, int pass, std::vector<CheckEntry> entries = {}) {
    return CheckSession{fail, warn, pass, std::move(entries)};
}

// The verdict is derived from the reason, so an entry built here cannot carry a pair that
// disagrees.
CheckEntry Listed(std::string name, CheckReason reason) {
    CheckEntry entry;
    entry.Name = std::move(name);
    entry.Reason = reason;
    entry.Verdict = VerdictOf(reason);
    return entry;
}

TEST(WriteReport, TwoFailuresOneWarningFivePassesNotPacked) {
    TempDir dir;
    WriteFile(dir.Path() / "a.png", "x");
    // 2097152 bytes are exactly 2048 * 1024, and the expected line shows 2049KB, which pins how
    // the report rounds a size that is a whole number of KB.
    WriteFile(dir.Path() / "b.jpg", test::PadToSize(MakeJpeg({390, 567}), 2097152));
    // 480:640 is 0.75 while 390:567 is about 0.69, so this photo is listed for its proportion
    // only.
    WriteFile(dir.Path() / "c.jpg", MakeJpeg({480, 640}));
    WriteFile(dir.Path() / "ok.jpg", MakeJpeg({390, 567}));
    // The same good photo is classified five times, and each call adds to the pass count, which
    // gives the 5 in the tally.
    CheckSession s;
    for (const char* name :
         {"a.png", "b.jpg", "c.jpg", "ok.jpg", "ok.jpg", "ok.jpg", "ok.jpg", "ok.jpg"})
        ClassifyPhoto(s, dir.Str() + name);

    MemoryReportView view;
    WriteReport(s, PackOutcome{}, view);
    ExpectLines(view, {
                          {"检查不通过：", Colour::Red},
                          {"1) a.png   文件必须为JPG、JPEG类型", Colour::Red},
                          {"2) b.jpg   文件大小2049KB,系统接受最大文件为1024KB", Colour::Red},
                          {Sep, Colour::None},
                          {"检查警告：", Colour::Blue},
                          {"1) c.jpg" + Proportion, Colour::Blue},
                          {Sep, Colour::None},
                          {"检查结果:", Colour::None},
                          {Tally(2, 1, 5), Colour::None},
                          {Sep, Colour::None},
                          {"压包结果:", Colour::None},
                          {"压包失败！", Colour::Red},
                          {"有 2 个文件未通过检查 ，程序未对所选照片文件夹进行压包。", Colour::Red},
                          {"建议调整相片的比例为390*567,大小小于1024KB后重新压包。", Colour::None},
                      });
    // The line breaks inside the failure block belong to the coloured phrase.
    const std::string text = view.Text();
    EXPECT_EQ(view.ColourAt(text.find("\r\n1) a.png")), ReportRed);
    // The selection ends on the last phrase found: the pack-failed line.
    EXPECT_EQ(view.SelectionStart(), text.find("压包失败！"));
    // The length is in bytes, not characters: the five characters take 15 bytes in UTF-8.
    EXPECT_EQ(view.SelectionLength(), std::string("压包失败！").size());
}

// The two empty lines stand where the failure and warning blocks would be, and no separator
// follows them. With no photos at all the reason under the red line stays uncoloured.
TEST(WriteReport, EmptyFolder) {
    MemoryReportView view;
    WriteReport(CheckSession{}, PackOutcome{}, view);
    ExpectLines(view,
                {
                    {"", Colour::None},
                    {"", Colour::None},
                    {"检查结果:", Colour::None},
                    {Tally(0, 0, 0), Colour::None},
                    {Sep, Colour::None},
                    {"压包结果:", Colour::None},
                    {"压包失败！", Colour::Red},
                    {"该文件夹下没有考生照片 ，程序未对所选照片文件夹进行压包。", Colour::None},
                });
}

TEST(WriteReport, PackOutcomes) {
    const std::vector<CheckEntry> warned{Listed("c.jpg", CheckReason::OffProportion)};
    const std::string archive = "/照片/批次 01.uif";
    struct Case {
        const char* name;
        CheckSession session;
        PackOutcome outcome;
        std::vector<Line> expected;
    };
    // The closing lines depend on both the pack result and the warning count: the path ends in a
    // full stop only in the warning case, and a failed pack prints no path although the outcome
    // holds one.
    const Case cases[] = {
        {"all passed, packed",
         Session(0, 0, 3),
         {PackResult::Succeeded, archive, ""},
         {{"", Colour::None},
          {"", Colour::None},
          {"检查结果:", Colour::None},
          {Tally(0, 0, 3), Colour::None},
          {Sep, Colour::None},
          {"压包结果:", Colour::None},
          {"压包成功！", Colour::Blue},
          {"照片检查通过，对照片文件夹压包任务完成。", Colour::None},
          {"生成的文件路径:  " + archive, Colour::None}}},
        {"warnings, packed",
         Session(0, 1, 2, warned),
         {PackResult::Succeeded, archive, ""},
         {{"", Colour::None},
          {"检查警告：", Colour::Blue},
          {"1) c.jpg" + Proportion, Colour::Blue},
          {Sep, Colour::None},
          {"检查结果:", Colour::None},
          {Tally(0, 1, 2), Colour::None},
          {Sep, Colour::None},
          {"压包结果:", Colour::None},
          {"压包成功！", Colour::Blue},
          {"但有1个图片比例与系统标准比例(390*567)不符,会造成照片失真，建议修改照片后重新压包。",
           Colour::Blue},
          {"生成的文件路径:  " + archive + "。", Colour::None}}},
        {"pack failed",
         Session(0, 1, 0, warned),
         {PackResult::Failed, archive, ""},
         {{"", Colour::None},
          {"检查警告：", Colour::Blue},
          {"1) c.jpg" + Proportion, Colour::Blue},
          {Sep, Colour::None},
          {"检查结果:", Colour::None},
          {Tally(0, 1, 0), Colour::None},
          {Sep, Colour::None},
          {"压包结果:", Colour::None},
          {"压包失败！", Colour::Red}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view for each case keeps one report's text and colours out of the next
        // comparison.
        MemoryReportView view;
        WriteReport(c.session, c.outcome, view);
        ExpectLines(view, c.expected);
    }
}

TEST(HighlightPhrase, ColoursEveryOccurrenceWithoutOverlap) {
    MemoryReportView view;
    // The phrase stands at both the start and the end of the line, so matches at offset 0 and
    // right before a line break are covered.
    view.AddLine("压包失败！.jpg and 压包失败！");
    view.AddLine("aaaa");
    HighlightPhrase("压包失败！", view, ReportRed);
    const std::string text = view.Text();
    const size_t first = 0, second = text.rfind("压包失败！");
    const size_t n = std::string("压包失败！").size();
    // Going over all bytes, line breaks and the second line included, also shows that nothing
    // outside the two matches was coloured.
    for (size_t i = 0; i < text.size(); ++i) {
        const bool inside = (i >= first && i < first + n) || (i >= second && i < second + n);
        EXPECT_EQ(view.ColourAt(i).has_value(), inside) << i;
    }
    EXPECT_EQ(view.SelectionStart(), second);

    // "aaa" in "aaaa" is found once: the search resumes after the occurrence.
    HighlightPhrase("aaa", view, ReportBlue);
    const size_t a = text.find("aaaa");
    // The match covers a to a + 2. A search resuming one byte further on would match again at a +
    // 1 and colour a + 3 as well.
    EXPECT_EQ(view.ColourAt(a + 2), ReportBlue);
    EXPECT_FALSE(view.ColourAt(a + 3).has_value());

    // An empty phrase matches at any position, so it must be ignored; the selection left by the
    // previous call shows that it was.
    HighlightPhrase("", view, ReportBlue);
    EXPECT_EQ(view.SelectionStart(), a);
}

TEST(HighlightPhrase, APhraseInsideAFileNameIsColouredToo) {
    // With one failure the report has no success line, so the phrase can be found only in the file
    // name.
    CheckSession s = Session(1, 0, 0, {Listed("压包成功！.png", CheckReason::WrongType)});
    MemoryReportView view;
    WriteReport(s, PackOutcome{}, view);
    const std::string text = view.Text();
    // The red block is recoloured blue where the later phrase sits inside it.
    EXPECT_EQ(view.ColourAt(text.find("压包成功！")), ReportBlue);
    EXPECT_EQ(view.ColourAt(text.find(".png")), ReportRed);
}

}  // namespace
}  // namespace qolt

namespace qolt {
namespace {

// Each byte keeps the colour given to it last, clipped to the text; colours
// are recorded by their place among those used, up to 255 of them.
TEST(MemoryReportView, KeepsTheLastColourOfEveryByte) {
    MemoryReportView view;
    view.AddLine("abcdef");  // 8 bytes with its CR LF
    const Rgb green{0, 128, 0};
    view.ColourRange(1, 4, ReportRed);
    // The range runs past the 8 bytes and is clipped to 3 through 7; the next call then takes back
    // byte 4 alone.
    view.ColourRange(3, 100, green);
    view.ColourRange(4, 1, ReportRed);
    const std::optional<Rgb> expected[] = {std::nullopt, ReportRed, ReportRed, green,
                                           ReportRed,    green,     green,     green};
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(view.ColourAt(i), expected[i]) << i;
    // Asking one past the end yields no colour rather than an error.
    EXPECT_EQ(view.ColourAt(8), std::nullopt);
    EXPECT_EQ(view.Shown(), "abcdef\r\n");

    MemoryReportView many;
    many.AddLine("x");
    // Each call overwrites the same byte, yet all 255 colours stay on record, so the limit counts
    // colours used and not colours still visible.
    for (int i = 0; i < 255; ++i) many.ColourRange(0, 1, Rgb{static_cast<uint8_t>(i), 1, 2});
    EXPECT_EQ(many.ColourAt(0), (Rgb{254, 1, 2}));
    many.ColourRange(0, 1, Rgb{0, 1, 2});  // one already used is found again
    EXPECT_THROW(many.ColourRange(0, 1, Rgb{0, 0, 0}), std::length_error);
    // Clearing drops the recorded colours along with the text, so the colour refused just before
    // is accepted now.
    many.Clear();
    many.AddLine("y");
    many.ColourRange(0, 1, Rgb{0, 0, 0});
    EXPECT_EQ(many.ColourAt(0), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace qolt
