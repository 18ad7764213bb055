// The console companion's text pieces taken apart: names made terminal-safe, the
// report's console form, and the status line.

#include <gtest/gtest.h>

#include <optional>

#include "cli/ConsoleReport.h"
#include "cli/ProgressText.h"
#include "cli/TerminalText.h"
#include "run-model/MemoryReportView.h"

namespace qolt {
namespace {

using namespace std::chrono_literals;

// One row of the table: TerminalSafe(Raw) must equal Shown byte for byte. Raw is a std::string,
// not a C string, so that a case can hold a zero byte. Label becomes part of the test's name, so
// it must be unique and made of letters, digits and underscores.
struct SafeCase {
    const char* Label;
    std::string Raw;
    std::string Shown;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SafeCase. It prints the label alone, which keeps the raw control bytes of a case out of the
// test's own output.
void PrintTo(const SafeCase& c, std::ostream* os) {
    *os << c.Label;
}

class TerminalSafeNames : public ::testing::TestWithParam<SafeCase> {};

TEST_P(TerminalSafeNames, ControlsBecomeQuestionMarksAndTheRestStays) {
    EXPECT_EQ(TerminalSafe(GetParam().Raw), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalSafeNames,
    ::testing::Values(
        SafeCase{"Plain", "photo 01.jpg", "photo 01.jpg"},
        SafeCase{"Chinese", "考生０１（补拍）.JPG", "考生０１（补拍）.JPG"},
        SafeCase{"OtherScripts", "Ärger ñ ελλη 🙂 𠀋.jpg",
                 "Ärger ñ ελλη 🙂 𠀋.jpg"},
        SafeCase{"EscapeSequences", "a\x1b[2J\x1b[H\x1b]0;pwned\a.txt", "a?[2J?[H?]0;pwned?.txt"},
        SafeCase{"ClipboardWrite", "\x1b]52;c;cHduZWQ=\x1b\\", "?]52;c;cHduZWQ=?\\"},
        SafeCase{"EveryC0", std::string("\x00\x01\x08\t\n\x0b\r\x1f", 8), "????????"},
        SafeCase{"Delete",
                 "a\x7f"
                 "b",
                 "a?b"},
        SafeCase{"C1AsUtf8",
                 "x\xc2\x80y\xc2\x9b"
                 "31m\xc2\x9f",
                 "x?y?31m?"},
        SafeCase{"C1NeighboursStay", "\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9"},
        SafeCase{"RawEightBitCsi",
                 "x\x9b"
                 "31m",
                 "x?31m"},
        SafeCase{"BidiEmbeddingsAndOverrides",
                 "\xe2\x80\xaa"
                 "a\xe2\x80\xab"
                 "b\xe2\x80\xac"
                 "c\xe2\x80\xad"
                 "d\xe2\x80\xae"
                 "e",
                 "?a?b?c?d?e"},
        SafeCase{"BidiIsolates",
                 "\xe2\x81\xa6"
                 "a\xe2\x81\xa7"
                 "b\xe2\x81\xa8"
                 "c\xe2\x81\xa9",
                 "?a?b?c?"},
        SafeCase{"BidiNeighboursStay", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
                 "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        SafeCase{"NotUtf8", "\xff\xfe\xc3(",
                 "??"
                 "?("},
        SafeCase{"Overlong", "\xc0\xaf\xe0\x80\xaf", "?????"},
        SafeCase{"Surrogate", "\xed\xa0\x80", "???"}, SafeCase{"CutShort", "ab\xe4\xb8", "ab??"},
        SafeCase{"AboveUnicode", "\xf4\x90\x80\x80", "????"}),
    [](const auto& info) { return std::string(info.param.Label); });

// The lone LF after b and the lone CR after c each become a question mark, while the two CR LF
// pairs at the end stay two separate line breaks.
TEST(TerminalSafePieces, OnlyCrLfIsALineBreakInAReport) {
    std::string out;
    // The pieces are joined in the order they arrive with nothing put between them, so together
    // they must make up the whole output.
    ForEachSafePiece("a\r\nb\nc\rd\r\n\r\n", {.LineBreaks = TerminalRules::Breaks::CrLfAsLf},
                     [&](size_t, std::string_view piece) { out += piece; });
    EXPECT_EQ(out, "a\nb?c?d\n\n");
    // Without the LineBreaks rule even a CR LF pair is no break: its two bytes give two question
    // marks.
    EXPECT_EQ(TerminalSafe("a\r\nb"), "a??b");
}

TEST(ConsoleReportText, NamesAreSafeAndKeepTheirColour) {
    MemoryReportView view;
    view.AddLine("检查不通过：");
    // The name carries an escape sequence and a bare LF. Neither may reach the terminal, and the
    // LF must not split the report line in two.
    view.AddLine("1) a\x1b[31mb\nc.png   文件为系统不能识别的类型");
    view.AddLine("压包失败！");
    // Taken once all lines are in, because the ranges below are byte positions in this text.
    const std::string text = view.Text();
    // This range spans two lines and the break between them. The coloured form below closes the
    // colour before each line break and opens it again on the next line.
    view.ColourRange(0, text.find("压包失败！"), ReportRed);
    view.ColourRange(text.find("压包失败！"), std::string("压包失败！").size(), ReportRed);

    EXPECT_EQ(ConsoleReport(view, false),
              "检查不通过：\n1) a?[31mb?c.png   文件为系统不能识别的类型\n压包失败！\n");
    // The escape inside the name is still a question mark here, so the ESC bytes in the output are
    // only those of the report's own colouring.
    EXPECT_EQ(ConsoleReport(view, true),
              "\x1b[31m检查不通过：\x1b[0m\n\x1b[31m1) a?[31mb?c.png   "
              "文件为系统不能识别的类型\x1b[0m\n\x1b[31m压包失败！\x1b[0m\n");
}

TEST(DisplayWidths, WideCharactersTakeTwoColumns) {
    EXPECT_EQ(DisplayWidth("abc"), 3u);
    EXPECT_EQ(DisplayWidth("考生01"), 6u);
    EXPECT_EQ(DisplayWidth("（）"), 4u);
    // The combining mark adds no column, so three bytes count as one.
    EXPECT_EQ(DisplayWidth("e\xcc\x81"), 1u);  // e and a combining acute
    // The whole text is 13 columns wide. The ellipsis takes 1 and the last four characters 8,
    // which fills the 9 exactly.
    EXPECT_EQ(TailThatFits("批次/考生照片", 9), "…考生照片");
    EXPECT_EQ(TailThatFits("short", 9), "short");
    // Two characters take 4 columns and a third would need 6, so one column stays unused. Unlike
    // the tail, the head gets no ellipsis.
    EXPECT_EQ(HeadThatFits("考生照片", 5), "考生");
}

// Progress is filled by position: phase, files done, files in all, bytes done, bytes in all. An
// empty Remaining means that there is no estimate, which is different from an estimate of zero.
struct StatusCase {
    const char* Label;
    RunProgress Progress;
    std::chrono::milliseconds Elapsed;
    std::optional<std::chrono::nanoseconds> Remaining;  // the run's estimate
    std::string Expected;
};

// Only checking shows the file count, and a byte total of 0 drops the sizes. Without an estimate,
// checking says that it is still estimating, while packing shows the elapsed time. Packing with
// all bytes done adds the note about writing to disk. Time left rounds up (14.2 s shows as 15) and
// elapsed time rounds down (12.5 s shows as 12).
TEST(StatusLineText, CountBytesAndTimeLeft) {
    constexpr uint64_t MiB = 1024 * 1024;
    const StatusCase cases[] = {
        {"checking, just begun",
         {RunPhase::Checking, 0, 3000, 0, 600 * MiB},
         0ms,
         std::nullopt,
         "正在检查 批次01  0/3000 个文件  0.0/600.0 MB  剩余时间估算中"},
        {"checking, with an estimate",
         {RunPhase::Checking, 100, 3000, 150 * MiB, 600 * MiB},
         10s,
         110s,
         "正在检查 批次01  100/3000 个文件  150.0/600.0 MB  剩余约 1 分 50 秒"},
        {"checking without sizes",
         {RunPhase::Checking, 10, 40, 0, 0},
         5s,
         std::chrono::milliseconds(14200),
         "正在检查 批次01  10/40 个文件  剩余约 15 秒"},
        {"the wait after the check",
         {RunPhase::Checking, 40, 40, 0, 0},
         2s,
         std::nullopt,
         "正在检查 批次01  40/40 个文件  剩余时间估算中"},
        {"packing",
         {RunPhase::Packing, 3000, 3000, 300 * MiB, 600 * MiB},
         150s,
         300s,
         "正在压包 批次01  300.0/600.0 MB  剩余约 5 分 00 秒"},
        {"the flush after the pack",
         {RunPhase::Packing, 3000, 3000, 600 * MiB, 600 * MiB},
         4s,
         20s,
         "正在压包 批次01  600.0/600.0 MB  正在写入磁盘…  剩余约 20 秒"},
        {"the flush, no estimate",
         {RunPhase::Packing, 3000, 3000, 600 * MiB, 600 * MiB},
         4s,
         std::nullopt,
         "正在压包 批次01  600.0/600.0 MB  正在写入磁盘…  已用 4 秒"},
        {"testing",
         {RunPhase::Testing, 0, 0, 540 * MiB, 600 * MiB},
         27s,
         3s,
         "正在测试 批次01  540.0/600.0 MB  剩余约 3 秒"},
        {"a tool that tells nothing",
         {RunPhase::Packing, 0, 0, 0, 0},
         12500ms,
         std::nullopt,
         "正在压包 批次01  已用 12 秒"},
    };
    // Every expected line is narrower than 79 columns, so no case here is shortened.
    for (const StatusCase& c : cases) {
        EXPECT_EQ(ProgressText("批次01", c.Progress, c.Elapsed, c.Remaining, 79), c.Expected)
            << c.Label;
    }
}

TEST(StatusLineText, FitsTheTerminalShorteningTheFolderFirst) {
    const RunProgress progress{RunPhase::Checking, 100, 3000, 0, 0};
    const std::string folder = "/media/usb/2024年春季考试/第三考场/批次01";
    // Unshortened, the line takes 86 columns, 41 of them the folder. It fits in 200 but not in 79.
    // For the narrowest widths only the limit itself is checked.
    for (size_t columns : {200u, 79u, 60u, 40u, 30u, 10u, 1u}) {
        const std::string text = ProgressText(folder, progress, 10s, 290s, columns);
        EXPECT_LE(DisplayWidth(text), columns) << text;
        if (columns >= 100) {
            EXPECT_NE(text.find(folder), std::string::npos) << text;
        }
        // The text around the folder needs 45 of the 60 columns, which leaves 15 for an ellipsis
        // and the folder's tail. The count and the time left must therefore survive whole.
        if (columns == 60) {
            // rfind with position 0 can match only at the start, so this tests for a prefix.
            EXPECT_EQ(text.rfind("正在检查 …", 0), 0u) << text;
            EXPECT_NE(text.find("批次01  100/3000 个文件  剩余约 4 分 50 秒"), std::string::npos)
                << text;
        }
    }
}

}  // namespace
}  // namespace qolt
