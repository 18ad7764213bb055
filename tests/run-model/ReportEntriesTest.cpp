// Where the report's entries lie in its text, placed as the report is rendered.
#include <gtest/gtest.h>

#include "JpegFixtures.h"
#include "TempDir.h"
#include "check/PhotoChecks.h"
#include "run-model/MemoryReportView.h"
#include "run-model/ReportEntries.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

// What one entry must be. Name holds the file's own bytes, while Line is the text as shown, so the
// two differ for a name that is not UTF-8.
struct Expected {
    bool Failure;
    int Number;
    std::string Name;
    std::string Line;  // the entry's text in the report
};

// The default outcome will do, because the part about packing comes after both blocks and does not
// move their entries.
std::string ReportText(const CheckSession& session) {
    MemoryReportView view;
    WriteReport(session, PackOutcome{}, view);
    return view.Text();
}

// The text and the places come from two separate calls on the same session. Cutting the text at
// each place and comparing it with the line shows whether they agree.
void ExpectEntries(const CheckSession& session, const std::vector<Expected>& expected) {
    const std::string text = ReportText(session);
    const std::vector<ReportEntry> entries = ReportEntries(session);
    // Stops here on a different count, since the loop indexes both lists.
    ASSERT_EQ(entries.size(), expected.size()) << text;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].Entry.Verdict == CheckVerdict::Failed, expected[i].Failure) << i;
        EXPECT_EQ(entries[i].Number, expected[i].Number) << i;
        EXPECT_EQ(entries[i].Entry.Name, expected[i].Name) << i;
        // Start and Length count bytes of the UTF-8 text, so a Chinese character takes three. The
        // line break after an entry is not part of it.
        EXPECT_EQ(text.substr(entries[i].Start, entries[i].Length), expected[i].Line) << i;
    }
}

CheckEntry Listed(std::string name, CheckReason reason, uint64_t size = 0) {
    CheckEntry entry;
    entry.Name = std::move(name);
    entry.Reason = reason;
    // Derived from the reason, so that the two cannot disagree.
    entry.Verdict = VerdictOf(reason);
    // Set for each reason, though the check leaves it empty for a wrong type. Only the text for a
    // file that is too large shows it.
    entry.Size = size;
    return entry;
}

// A session as the check records these entries, in this order.
CheckSession Session(const std::vector<CheckEntry>& entries) {
    CheckSession session;
    for (const CheckEntry& entry : entries) RecordEntry(session, entry);
    return session;
}

// What follows the name in an entry, the three spaces included. Ratio also ends in a space, which
// counts towards the entry's length.
const std::string Type = "   文件必须为JPG、JPEG类型";
const std::string Unknown = "   文件为系统不能识别的类型";
const std::string Ratio = "   文件比例与系统需要求比例(宽*高：390*567)不符 ";

TEST(ReportEntries, PlacesEachEntryOfBothBlocksWhateverItsNameHolds) {
    struct Case {
        const char* What;
        CheckSession Session;
        std::vector<Expected> Entries;
    };
    // Failures come before warnings whatever the order of recording: d.jpg is recorded second but
    // is last in the list, as number 1 of its own block. In the last case the bytes ff and fe are
    // shown as two U+FFFD of three bytes each, so the entry is four bytes longer than its name
    // suggests and ok.png starts that much later.
    const std::vector<Case> cases{
        {"nothing found", Session({}), {}},
        {"one of each reason, the warning found between the failures",
         Session({Listed("a.png", CheckReason::WrongType),
                  Listed("d.jpg", CheckReason::OffProportion, 5000),
                  Listed("b.jpg", CheckReason::Unrecognised, 11),
                  Listed("c.jpg", CheckReason::TooLarge, 2097152)}),
         {{true, 1, "a.png", "1) a.png" + Type},
          {true, 2, "b.jpg", "2) b.jpg" + Unknown},
          {true, 3, "c.jpg", "3) c.jpg   文件大小2049KB,系统接受最大文件为1024KB"},
          {false, 1, "d.jpg", "1) d.jpg" + Ratio}}},
        {"warnings only, after the empty first line",
         Session({Listed("王五.jpg", CheckReason::OffProportion),
                  Listed("赵六.jpg", CheckReason::OffProportion)}),
         {{false, 1, "王五.jpg", "1) 王五.jpg" + Ratio},
          {false, 2, "赵六.jpg", "2) 赵六.jpg" + Ratio}}},
        {"a name that ends like a reason and holds spaces",
         Session({Listed("x   文件必须为JPG、JPEG类型 .png", CheckReason::WrongType)}),
         {{true, 1, "x   文件必须为JPG、JPEG类型 .png",
           "1) x   文件必须为JPG、JPEG类型 .png" + Type}}},
        {"a name holding a line break and the next entry's number",
         Session({Listed("一\r\n2) 二.png", CheckReason::WrongType),
                  Listed("三.png", CheckReason::WrongType)}),
         {{true, 1, "一\r\n2) 二.png", "1) 一\r\n2) 二.png" + Type},
          {true, 2, "三.png", "2) 三.png" + Type}}},
        {"a name that is not UTF-8: its own bytes, placed as the report shows it",
         Session({Listed("bad\xff\xfe.png", CheckReason::WrongType),
                  Listed("ok.png", CheckReason::WrongType)}),
         {{true, 1, "bad\xff\xfe.png", "1) bad\uFFFD\uFFFD.png" + Type},
          {true, 2, "ok.png", "2) ok.png" + Type}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ExpectEntries(c.Session, c.Entries);
    }
}

// The same comparison with entries that the check itself makes from files. They are classified in
// the order of the names below, which fixes the numbers; 张三.jpg passes and so has no entry.
TEST(ReportEntries, MatchTheChecksOwnEntriesForRealFiles) {
    const test::TempDir dir;
    test::WriteFile(dir.File("李四.png"), test::MakePng());
    test::WriteFile(dir.File("坏.jpg"), "not a photo");
    test::WriteFile(dir.File("大.jpg"), test::PadToSize(test::MakeJpeg({390, 567}), 2097152));
    test::WriteFile(dir.File("王五.jpg"), test::MakeJpeg({480, 640}));
    test::WriteFile(dir.File("张三.jpg"), test::MakeJpeg({390, 567}));
    CheckSession session;
    for (const char* name : {"李四.png", "坏.jpg", "大.jpg", "王五.jpg", "张三.jpg"})
        ClassifyPhoto(session, dir.Str() + name);
    ExpectEntries(session,
                  {{true, 1, "李四.png", "1) 李四.png" + Type},
                   {true, 2, "坏.jpg", "2) 坏.jpg" + Unknown},
                   {true, 3, "大.jpg", "3) 大.jpg   文件大小2049KB,系统接受最大文件为1024KB"},
                   {false, 1, "王五.jpg", "1) 王五.jpg" + Ratio}});
}

TEST(ReportEntries, APointOnTheLastCharacterStillCounts) {
    const CheckSession session = Session(
        {Listed("a.png", CheckReason::WrongType), Listed("b.jpg", CheckReason::OffProportion)});
    const std::vector<ReportEntry> entries = ReportEntries(session);
    ASSERT_EQ(entries.size(), 2u);
    // Taken by reference, because EntryAt returns a pointer into this same list and the addresses
    // are compared.
    for (const ReportEntry& entry : entries) {
        EXPECT_EQ(EntryAt(entries, entry.Start), &entry);
        EXPECT_EQ(EntryAt(entries, entry.Start + entry.Length / 2), &entry);
        // The end is inclusive. The header and its line break take 20 bytes, so the entry of a.png
        // starts at 20 and is 42 long: a point at 62 still belongs to it, one at 63 does not.
        EXPECT_EQ(EntryAt(entries, entry.Start + entry.Length), &entry);
        EXPECT_EQ(EntryAt(entries, entry.Start - 1), nullptr);  // the line break before it
        EXPECT_EQ(EntryAt(entries, entry.Start + entry.Length + 1), nullptr);
    }
    EXPECT_EQ(EntryAt(entries, 0), nullptr);  // the failure block's header
    // The counts and the result of packing follow the last entry, so the end of the text lies well
    // past it.
    EXPECT_EQ(EntryAt(entries, ReportText(session).size()), nullptr);
}

}  // namespace
}  // namespace qolt
