// Where the report's entries lie in the view's text, and which file each names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "JpegFixtures.h"
#include "ReportEntries.h"
#include "ShownPhotoFile.h"
#include "TempDir.h"
#include "check/PhotoChecks.h"
#include "platform/Text.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;

// Number restarts at 1 in each block, so Failure is needed to tell the first failure from the
// first warning.
struct Expected {
    bool Failure;
    int Number;
    std::string Name;
    std::string Line;  // the entry's text in the view
};

// Writes the report through the real writer, so the offsets are tested against the text it lays
// out and not a copy built by hand.
std::string ReportText(const CheckSession& session) {
    MemoryReportView view;
    WriteReport(session, PackOutcome{}, view);
    return view.Text();
}

// The size is asserted first because the loop indexes both lists. Start and Length are byte
// offsets into the UTF-8 text, so cutting that range out must give back the entry without its line
// break.
void ExpectEntries(const CheckSession& session, const std::vector<Expected>& expected) {
    const std::string text = ReportText(session);
    const std::vector<ReportEntry> entries = ReportEntries(session, text);
    ASSERT_EQ(entries.size(), expected.size()) << text;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].Failure, expected[i].Failure) << i;
        EXPECT_EQ(entries[i].Number, expected[i].Number) << i;
        EXPECT_EQ(entries[i].Name, expected[i].Name) << i;
        EXPECT_EQ(text.substr(entries[i].Start, entries[i].Length), expected[i].Line) << i;
    }
}

// Builds a session straight from its counts and texts, which allows names and messages that no
// real file would easily produce.
CheckSession Session(int32_t fails, std::u16string failText, int32_t warns,
                     std::u16string warnText) {
    CheckSession session;
    session.FailCount = fails;
    session.FailText = std::move(failText);
    session.WarnCount = warns;
    session.WarnText = std::move(warnText);
    return session;
}

// The three leading spaces are part of the message and separate it from the name. The session
// holds UTF-16 and the view UTF-8, hence the conversions in the expected lines.
const std::u16string Type = u"   文件必须为JPG、JPEG类型";
const std::u16string Unknown = u"   文件为系统不能识别的类型";
const std::u16string Ratio = u"   文件比例与系统需要求比例(宽*高：390*567)不符 ";

// An entry ends where a known message is followed by the end of its line, not at the first line
// break or the first message text. So "x   文件必须为JPG、JPEG类型 .png" is one name, and a name may even
// hold "\r\n2) ". Once an entry has no known message, the rest of its block is given up, even a
// valid second entry, but the warning block is still read.
TEST(ReportEntries, FindsEachEntryOfBothBlocksWhateverItsNameHolds) {
    struct Case {
        const char* What;
        CheckSession Session;
        std::vector<Expected> Entries;
    };
    const std::vector<Case> cases{
        {"nothing found", Session(0, u"", 0, u""), {}},
        {"one of each message",
         Session(3,
                 u"检查不通过：\r\n1) a.png" + Type + u"\r\n2) b.jpg" + Unknown +
                     u"\r\n3) c.jpg   文件大小2049KB,系统接受最大文件为1024KB",
                 1, u"检查警告：\r\n1) d.jpg" + Ratio),
         {{true, 1, "a.png", "1) a.png" + Utf16ToUtf8(Type)},
          {true, 2, "b.jpg", "2) b.jpg" + Utf16ToUtf8(Unknown)},
          {true, 3, "c.jpg", "3) c.jpg   文件大小2049KB,系统接受最大文件为1024KB"},
          {false, 1, "d.jpg", "1) d.jpg" + Utf16ToUtf8(Ratio)}}},
        {"warnings only, after the empty first line",
         Session(0, u"", 2, u"检查警告：\r\n1) 王五.jpg" + Ratio + u"\r\n2) 赵六.jpg" + Ratio),
         {{false, 1, "王五.jpg", "1) 王五.jpg" + Utf16ToUtf8(Ratio)},
          {false, 2, "赵六.jpg", "2) 赵六.jpg" + Utf16ToUtf8(Ratio)}}},
        {"a name that ends like a message and holds spaces",
         Session(1, u"检查不通过：\r\n1) x   文件必须为JPG、JPEG类型 .png" + Type, 0, u""),
         {{true, 1, "x   文件必须为JPG、JPEG类型 .png",
           "1) x   文件必须为JPG、JPEG类型 .png" + Utf16ToUtf8(Type)}}},
        {"a name holding a line break and the next entry's number",
         Session(2, u"检查不通过：\r\n1) 一\r\n2) 二.png" + Type + u"\r\n2) 三.png" + Type, 0, u""),
         {{true, 1, "一\r\n2) 二.png", "1) 一\r\n2) 二.png" + Utf16ToUtf8(Type)},
          {true, 2, "三.png", "2) 三.png" + Utf16ToUtf8(Type)}}},
        {"a size message needs its digits",
         Session(1, u"检查不通过：\r\n1) c.jpg   文件大小KB,系统接受最大文件为1024KB", 0, u""),
         {}},
        {"an entry with no message ends its block",
         Session(2, u"检查不通过：\r\n1) a.png   something else\r\n2) b.png" + Type, 1,
                 u"检查警告：\r\n1) d.jpg" + Ratio),
         {{false, 1, "d.jpg", "1) d.jpg" + Utf16ToUtf8(Ratio)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ExpectEntries(c.Session, c.Entries);
    }
}

// The session has an entry, but the view may be empty or still show its designed text. No offsets
// can be given then.
TEST(ReportEntries, AViewThatDoesNotHoldTheBlocksGivesNone) {
    const CheckSession session = Session(1, u"检查不通过：\r\n1) a.png" + Type, 0, u"");
    EXPECT_TRUE(ReportEntries(session, "").empty());
    EXPECT_TRUE(ReportEntries(session, "RichEdit1\r\n").empty());
}

// Ties the parser to the messages the checks themselves write. The padded file is 2097152 bytes,
// exactly 2048 KB, yet its message says 2049KB. The 480 by 640 photo has a ratio of 0.75 against
// about 0.69, so it only warns, and the 390 by 567 one gets no entry.
TEST(ReportEntries, MatchTheChecksOwnEntriesForRealFiles) {
    const test::TempDir dir;
    test::WriteFile(dir.Path() / "李四.png", test::MakePng());
    test::WriteFile(dir.Path() / "坏.jpg", "not a photo");
    test::WriteFile(dir.Path() / "大.jpg", test::PadToSize(test::MakeJpeg({390, 567}), 2097152));
    test::WriteFile(dir.Path() / "王五.jpg", test::MakeJpeg({480, 640}));
    test::WriteFile(dir.Path() / "张三.jpg", test::MakeJpeg({390, 567}));
    CheckSession session;
    // The order matters: entries are numbered as the photos are classified, and the expected list
    // follows it.
    for (const char* name : {"李四.png", "坏.jpg", "大.jpg", "王五.jpg", "张三.jpg"})
        ClassifyPhoto(session, (dir.Path() / name).string());
    ExpectEntries(session,
                  {{true, 1, "李四.png", "1) 李四.png" + Utf16ToUtf8(Type)},
                   {true, 2, "坏.jpg", "2) 坏.jpg" + Utf16ToUtf8(Unknown)},
                   {true, 3, "大.jpg", "3) 大.jpg   文件大小2049KB,系统接受最大文件为1024KB"},
                   {false, 1, "王五.jpg", "1) 王五.jpg" + Utf16ToUtf8(Ratio)}});
}

// The end is inclusive, so the offset just past the last character still hits the entry. Two
// further on, past the CR LF, nothing is hit. The result points into the list passed in, so that
// list must outlive it.
TEST(ReportEntries, APointOnTheLastCharacterStillCounts) {
    const CheckSession session = Session(1, u"检查不通过：\r\n1) a.png" + Type, 0, u"");
    const std::string text = ReportText(session);
    const std::vector<ReportEntry> entries = ReportEntries(session, text);
    ASSERT_EQ(entries.size(), 1u);
    const ReportEntry& entry = entries[0];
    EXPECT_EQ(EntryAt(entries, entry.Start), &entry);
    EXPECT_EQ(EntryAt(entries, entry.Start + entry.Length), &entry);
    EXPECT_EQ(EntryAt(entries, entry.Start - 1), nullptr);  // the line break before it
    EXPECT_EQ(EntryAt(entries, entry.Start + entry.Length + 2), nullptr);
}

// A byte that is not valid UTF-8 shows as U+FFFD (EF BF BD), so a shown name has to be matched
// against how each file would be shown. With two matches no path is given, since either could be
// the wrong photo. The file system must accept such raw bytes in names.
TEST(ShownPhotoFile, FindsTheFileTheReportNamesEvenWithBadBytes) {
    const test::TempDir dir;
    const std::string folder = dir.Str();
    test::WriteFile(dir.Path() / "张三.jpg", "x");
    test::WriteFile(dir.Path() / "bad\xff.jpg", "x");
    test::WriteFile(dir.Path() / "two\xfe.jpg", "x");
    test::WriteFile(dir.Path() / "two\xfd.jpg", "x");
    struct Case {
        std::string Shown, Path;
        bool Problem;
    };
    // The expected path is the folder and the name joined directly, so the folder string has to
    // end with its separator.
    for (const Case& c : std::vector<Case>{
             {"张三.jpg", folder + "张三.jpg", false},
             {"bad\xEF\xBF\xBD.jpg", folder + "bad\xff.jpg", false},
             {"two\xEF\xBF\xBD.jpg", "", true},  // two files are shown so
             {"gone.jpg", "", true},
         }) {
        const ShownPhotoFile found = FindShownPhotoFile(folder, c.Shown);
        EXPECT_EQ(found.Path, c.Path) << c.Shown;
        EXPECT_EQ(!found.Problem.empty(), c.Problem) << c.Shown;
    }
}

}  // namespace
}  // namespace qolt
