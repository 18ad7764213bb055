// The check's entries as data: what the check finds and measures of each kind
// of file, and the text the report renders from each.
#include <gtest/gtest.h>

#include <optional>

#include "JpegFixtures.h"
#include "TempDir.h"
#include "check/PhotoChecks.h"
#include "platform/Text.h"
#include "run-model/ReportBlocks.h"

namespace qolt {
namespace {

using test::MakeJpeg;

TEST(CheckEntry, EachVerdictsEntryAndItsText) {
    const std::string photo = MakeJpeg({390, 567});
    const std::string cut = test::TruncateAfterFirstScanHeader(photo);
    const std::string tall = MakeJpeg({480, 640});
    struct Case {
        std::string Name;
        std::string Bytes;
        CheckVerdict Verdict;
        CheckReason Reason;
        std::optional<uint64_t> Size;  // none: the file was not opened
        uint32_t Width, Height;
        std::string Text;  // as entry 7 of its block
    };
    const std::vector<Case> cases{
        {"a.png", photo, CheckVerdict::Failed, CheckReason::WrongType, std::nullopt, 0, 0,
         "7) a.png   文件必须为JPG、JPEG类型"},
        {"b.jpg", "not a photo", CheckVerdict::Failed, CheckReason::Unrecognised, 11, 0, 0,
         "7) b.jpg   文件为系统不能识别的类型"},
        {"empty.jpg", "", CheckVerdict::Failed, CheckReason::Unrecognised, 0, 0, 0,
         "7) empty.jpg   文件为系统不能识别的类型"},
        {"c.jpg", test::PadToSize(photo, 1048577), CheckVerdict::Failed, CheckReason::TooLarge,
         1048577, 390, 567, "7) c.jpg   文件大小1025KB,系统接受最大文件为1024KB"},
        {"d.JPEG", cut, CheckVerdict::Failed, CheckReason::Incomplete, cut.size(), 390, 567,
         "7) d.JPEG   文件不完整（照片数据被截断）"},
        {"e.jpg", tall, CheckVerdict::Warned, CheckReason::OffProportion, tall.size(), 480, 640,
         "7) e.jpg   文件比例与系统需要求比例(宽*高：390*567)不符 "},
        {"考生 张三.jpg", photo, CheckVerdict::Passed, CheckReason::None, photo.size(), 390, 567,
         "7) 考生 张三.jpg"},
    };
    const test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::WriteFile(dir.File(c.Name), c.Bytes);
        const CheckEntry entry = JudgePhoto(dir.Str() + c.Name);
        EXPECT_EQ(entry.Name, c.Name);
        EXPECT_EQ(entry.Verdict, c.Verdict);
        EXPECT_EQ(entry.Reason, c.Reason);
        EXPECT_EQ(entry.Size, c.Size);
        EXPECT_EQ(entry.Width, c.Width);
        EXPECT_EQ(entry.Height, c.Height);
        EXPECT_EQ(EntryText(entry, 7), c.Text);

        // Recorded, it is counted under its verdict and listed unless it passed.
        CheckSession session;
        ClassifyPhoto(session, dir.Str() + c.Name);
        EXPECT_EQ(session.FailCount, c.Verdict == CheckVerdict::Failed ? 1 : 0);
        EXPECT_EQ(session.WarnCount, c.Verdict == CheckVerdict::Warned ? 1 : 0);
        EXPECT_EQ(session.PassCount, c.Verdict == CheckVerdict::Passed ? 1 : 0);
        EXPECT_EQ(session.Entries, c.Verdict == CheckVerdict::Passed
                                       ? std::vector<CheckEntry>{}
                                       : std::vector<CheckEntry>{entry});
    }
}

// Each block numbers its own entries from 1 in the order they were found,
// whatever lies between them, and exists only with an entry.
TEST(CheckEntry, BlocksAreRenderedFromTheListInItsOrder) {
    const auto listed = [](std::string name, CheckReason reason) {
        CheckEntry entry;
        entry.Name = std::move(name);
        entry.Reason = reason;
        entry.Verdict = VerdictOf(reason);
        entry.Size = 2097152;
        return entry;
    };
    CheckSession session;
    EXPECT_EQ(BlockText(session, CheckVerdict::Failed), "");
    EXPECT_EQ(BlockText(session, CheckVerdict::Warned), "");
    for (const CheckEntry& entry :
         {listed("w1.jpg", CheckReason::OffProportion), listed("f1.png", CheckReason::WrongType),
          listed("ok.jpg", CheckReason::None), listed("w2.jpg", CheckReason::OffProportion),
          listed("f2.jpg", CheckReason::TooLarge)})
        RecordEntry(session, entry);
    EXPECT_EQ(session.Entries.size(), 4u);
    EXPECT_EQ(BlockText(session, CheckVerdict::Failed),
              "检查不通过：\r\n"
              "1) f1.png   文件必须为JPG、JPEG类型\r\n"
              "2) f2.jpg   文件大小2049KB,系统接受最大文件为1024KB");
    EXPECT_EQ(BlockText(session, CheckVerdict::Warned),
              "检查警告：\r\n"
              "1) w1.jpg   文件比例与系统需要求比例(宽*高：390*567)不符 \r\n"
              "2) w2.jpg   文件比例与系统需要求比例(宽*高：390*567)不符 ");
}

// The report once held its names in UTF-16: what is not UTF-8 still shows as
// that round trip made it, one U+FFFD for each maximal ill-formed part.
TEST(ShownName, IsTheNameThroughUtf16AndBack) {
    for (const std::string& name : {
             std::string("张三.jpg"),
             std::string("\xF0\xA0\x80\x80.jpg"),  // beyond the BMP
             std::string("bad\xff.jpg"),
             std::string("cut\xe4\xb8.jpg"),
             std::string("\xf0\x9f\x98.jpg"),      // a 4-byte form cut short
             std::string("\xc0\xaf.jpg"),          // overlong
             std::string("\xed\xa0\x80.jpg"),      // a surrogate
             std::string("\xf4\x90\x80\x80.jpg"),  // past U+10FFFF
             std::string("\xf5\x80.jpg"),
             std::string("end\xe4"),
             std::string("a\0b", 3),
         }) {
        EXPECT_EQ(ShownName(name), Utf16ToUtf8(Utf8ToUtf16(name))) << name;
    }
    EXPECT_EQ(ShownName("cut\xe4\xb8.jpg"), "cut\uFFFD.jpg");
}

}  // namespace
}  // namespace qolt
