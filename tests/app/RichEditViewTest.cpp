/*
 * Checks that a text view, which keeps its text as UTF-8 bytes with CR LF line ends, stays in step
 * with the Qt document that shows it. Callers add lines and colour ranges by byte offset, while
 * the document counts UTF-16 units and has one separator per line break. The tests therefore
 * compare both sides: the bytes the view returns, and the characters, colours and selection found
 * in the edit. The expected document text is worked out separately through Qt's own decoding, and
 * colouring in one edit is compared with colouring run by run.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/RichEditView.h"
#include "run-model/HighlightPhrase.h"

namespace qolt {
namespace {

using test::ColourAt;

// The document text Qt itself would make of the view's bytes, every line break
// one paragraph separator: the oracle the mapping is checked against.
QString ExpectedDocumentText(const std::string& bytes) {
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // CR LF has to go first. Replacing the lone breaks before it would turn each pair into two
    // separators and shift the positions after it.
    text.replace(QStringLiteral("\r\n"), QString(QChar::ParagraphSeparator));
    text.replace(QChar(u'\r'), QChar::ParagraphSeparator);
    text.replace(QChar(u'\n'), QChar::ParagraphSeparator);
    // The bidirectional controls show as "?".
    for (const char16_t control :
         {u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u202E', u'\u2066', u'\u2067', u'\u2068',
          u'\u2069', u'\u200E', u'\u200F', u'\u061C'})
        text.replace(QChar(control), QChar(u'?'));
    return text;
}

class RichEditViewTest : public ::testing::Test {
  protected:
    // Declared in the fixture so that it outlives the views the tests build on it. Its text also
    // outlives them: a new view on the same edit finds what the last one left.
    QPlainTextEdit Edit;
};

// A view built on an edit that already has text takes it over as one added line, so the CR LF
// shows up in Text() although the edit never held it.
TEST_F(RichEditViewTest, AdoptsTheDesignedTextUntilCleared) {
    Edit.setPlainText(QStringLiteral("RichEdit1"));
    RichEditView view(Edit);
    EXPECT_EQ(view.Text(), "RichEdit1\r\n");
    EXPECT_EQ(Edit.document()->firstBlock().text(), QStringLiteral("RichEdit1"));
    view.Clear();
    EXPECT_EQ(view.Text(), "");
    EXPECT_TRUE(Edit.document()->isEmpty());
}

// Breaks inside an added text are kept as they are, and an empty text still adds its own CR LF.
// The edit's plain text gives each pair as a single line feed.
TEST_F(RichEditViewTest, TextIsEveryAddedTextFollowedByCrLf) {
    RichEditView view(Edit);
    view.AddLine("检查不通过：\r\n1) 张三.png   文件必须为JPG、JPEG类型");
    view.AddLine("");
    view.AddLine("压包失败！");
    EXPECT_EQ(view.Text(),
              "检查不通过：\r\n1) 张三.png   文件必须为JPG、JPEG类型\r\n\r\n压包失败！\r\n");
    EXPECT_EQ(
        Edit.toPlainText(),
        QStringLiteral("检查不通过：\n1) 张三.png   文件必须为JPG、JPEG类型\n\n压包失败！\n"));
}

// A name cannot reorder itself or the rest of its line: "考生\u202Egpj.exe" would read
// as "考生exe.jpg". The view's text keeps the bytes; only what is shown changes.
TEST_F(RichEditViewTest, BidirectionalControlsInANameShowAsQuestionMarks) {
    struct Case {
        std::string Line, Shown;
    };
    const std::vector<Case> cases = {
        {"1) 考生\u202Egpj.exe   文件必须为JPG、JPEG类型",
         "1) 考生?gpj.exe   文件必须为JPG、JPEG类型"},
        {"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069.jpg", "????????.jpg"},
        {"a\u200Eb\u200Fc\u061Cd.jpg", "a?b?c?d.jpg"},
        {"考生\u200B\u00A0ok.jpg", "考生\u200B\u00A0ok.jpg"},  // not controls of direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Shown);
        RichEditView view(Edit);
        // The edit still holds the previous case's lines, which the new view has just adopted.
        view.Clear();
        view.AddLine(c.Line);
        view.AddLine("压包失败！");
        EXPECT_EQ(view.Text(), c.Line + "\r\n压包失败！\r\n");
        EXPECT_EQ(Edit.document()->firstBlock().text(), QString::fromUtf8(c.Shown.c_str()));
        // Colouring the line after it still lands on its own characters.
        view.ColourRange(c.Line.size() + 2, std::string("压包失败！").size(), ReportRed);
        // The byte offset above skips the two bytes of CR LF, but the document has one separator
        // there, hence + 1. The phrase is 15 bytes and 5 characters. A control takes 3 bytes in
        // most of the cases and its "?" is one unit, so the mapping must follow the original
        // bytes, not the shown text.
        const int start = static_cast<int>(QString::fromUtf8(c.Shown.c_str()).size()) + 1;
        EXPECT_EQ(Edit.textCursor().selectionStart(), start);
        EXPECT_EQ(Edit.textCursor().selectionEnd(), start + 5);
    }
}

// The bytes are a at 0, the emoji at 1 to 4, b at 5, CR LF at 6 and 7, 照 at 8 to 10 and CR LF at
// 11 and 12. Offset 7, between CR and LF, maps past the separator to 5, so a break is never split.
// Offsets beyond the text stop at its end, 7.
TEST_F(RichEditViewTest, ByteOffsetsMapToDocumentPositions) {
    RichEditView view(Edit);
    view.AddLine(
        "a\xF0\x9F\x98\x80"
        "b");  // a, U+1F600 (two code units), b
    view.AddLine("照");
    struct Case {
        size_t Offset;
        int Position;
    };
    // A byte inside a character maps to the end of that character.
    for (const Case c : std::vector<Case>{{0, 0},
                                          {1, 1},
                                          {2, 3},
                                          {4, 3},
                                          {5, 3},
                                          {6, 4},
                                          {7, 5},
                                          {8, 5},
                                          {9, 6},
                                          {10, 6},
                                          {11, 6},
                                          {12, 7},
                                          {13, 7},
                                          {99, 7}})
        EXPECT_EQ(view.DocumentPosition(c.Offset), c.Position) << "byte " << c.Offset;
    // Qt counts one more character than the text has, for the final paragraph's own separator.
    EXPECT_EQ(Edit.document()->characterCount() - 1, 7);
}

struct HighlightCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::string Phrase;
    // Counted without overlap and stated by hand, so that a mistake in the test's own search is
    // noticed too.
    size_t Occurrences;
};

// Found by GoogleTest through the type's namespace. It prints the case's name instead of a dump of
// its bytes.
void PrintTo(const HighlightCase& c, std::ostream* os) {
    *os << c.Name;
}

class HighlightMapping : public RichEditViewTest,
                         public ::testing::WithParamInterface<HighlightCase> {};

// Works out the coloured positions by searching the expected document text, then compares the edit
// character by character. Characters outside the phrase must have no colour at all, so a range
// that is one unit too long fails as well.
TEST_P(HighlightMapping, ColoursExactlyTheOccurrencesFound) {
    const HighlightCase& c = GetParam();
    RichEditView view(Edit);
    // Text that is cleared again, to show that offsets start from zero afterwards and no old line
    // shifts the colours.
    view.AddLine("旧的一行");
    view.Clear();
    for (const std::string& line : c.Lines) view.AddLine(line);
    HighlightPhrase(c.Phrase, view, ReportRed);

    const QTextDocument& doc = *Edit.document();
    const QString expected = ExpectedDocumentText(view.Text());
    ASSERT_EQ(doc.characterCount() - 1, expected.size());
    const QString phrase = ExpectedDocumentText(c.Phrase);
    std::set<int> coloured;
    int last = -1;
    // Steps on by the whole phrase, so matches do not overlap: "aa" in "aaaaa" is found at 0 and
    // 2, and the last character stays uncoloured.
    for (qsizetype at = expected.indexOf(phrase); at >= 0;
         at = expected.indexOf(phrase, at + phrase.size())) {
        for (qsizetype k = 0; k < phrase.size(); ++k) coloured.insert(static_cast<int>(at + k));
        last = static_cast<int>(at);
    }
    ASSERT_EQ(coloured.size(), c.Occurrences * static_cast<size_t>(phrase.size()));

    for (int p = 0; p < expected.size(); ++p) {
        ASSERT_EQ(doc.characterAt(p), expected.at(p)) << "position " << p;
        // A separator inside a phrase is counted above, but its colour is not compared.
        if (expected.at(p) == QChar::ParagraphSeparator) continue;
        const std::optional<QColor> colour = ColourAt(doc, p);
        if (coloured.count(p))
            EXPECT_EQ(colour, QColor(255, 0, 0)) << "position " << p;
        else
            EXPECT_EQ(colour, std::nullopt) << "position " << p;
    }

    // The highlighter leaves its last match selected. This needs a case with at least one match,
    // as last would otherwise still be -1.
    const QTextCursor selection = Edit.textCursor();
    EXPECT_EQ(selection.selectionStart(), last);
    EXPECT_EQ(selection.selectionEnd(), last + phrase.size());
}

// The names become test names, so they must be unique and hold only letters, digits or
// underscores. The invalid bytes stand before the phrase on purpose: the positions after them are
// right only if the view counts as many replacement characters as Qt makes.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighlightMapping,
    ::testing::Values(
        HighlightCase{"Ascii", {"abc", "xabcx", "ab"}, "abc", 2},
        HighlightCase{"Cjk",
                      {"检查不通过：", "1) 张三.png   文件必须为JPG、JPEG类型", "2) 张三张三.jpg"},
                      "张三",
                      3},
        HighlightCase{"Astral",
                      {"\xF0\x9F\x98\x80照片\xF0\x9F\x98\x80", "\xF0\xA0\x80\x8Bx"},
                      "\xF0\x9F\x98\x80照",
                      1},
        HighlightCase{
            "AstralAlone", {"\xF0\xA0\x80\x8B", "x\xF0\xA0\x80\x8Bx"}, "\xF0\xA0\x80\x8B", 2},
        HighlightCase{"MultiLinePhrase",
                      {"头", "检查不通过：\r\n1) a.png\r\n2) b.jpg", "尾"},
                      "检查不通过：\r\n1) a.png\r\n2) b.jpg",
                      1},
        HighlightCase{"AcrossAddedLines", {"警告：", "1) 照片"}, "：\r\n1)", 1},
        HighlightCase{"AfterEmptyLines", {"", "", "压包失败！", "压包失败！"}, "压包失败！", 2},
        HighlightCase{"AfterInvalidBytes",
                      {"\xFF\xC3 abc", "\xE4\xB8 abc",
                       "\xC0\x80\xED\xA0\x80"
                       "abc"},
                      "abc",
                      3},
        HighlightCase{"NonOverlapping", {"aaaaa"}, "aa", 2}),
    [](const ::testing::TestParamInfo<HighlightCase>& info) { return info.param.Name; });

// Text inserted in Qt takes on the cursor's character format, so a line added right after a red
// one would turn red unless the format is reset.
TEST_F(RichEditViewTest, LinesAddedAfterAColouringAreUncoloured) {
    RichEditView view(Edit);
    view.AddLine("压包失败！");
    HighlightPhrase("压包失败！", view, ReportRed);
    view.AddLine("下一行");
    const std::vector<test::Paragraph> paragraphs = test::Paragraphs(*Edit.document());
    ASSERT_GE(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[1].Text, "下一行");
    for (const auto& colour : paragraphs[1].Colours) EXPECT_EQ(colour, std::nullopt);
}

// 但 takes bytes 0 to 2 and 有 bytes 3 to 5, so the second range recolours position 1 alone and its
// neighbours stay blue. The first range also covers the closing CR LF.
TEST_F(RichEditViewTest, LaterColouringsWinAndOtherAttributesStay) {
    RichEditView view(Edit);
    view.AddLine("但有1个图片");
    view.ColourRange(0, view.Text().size(), ReportBlue);
    view.ColourRange(3, 3, ReportRed);  // "有"
    EXPECT_EQ(ColourAt(*Edit.document(), 0), QColor(0, 0, 255));
    EXPECT_EQ(ColourAt(*Edit.document(), 1), QColor(255, 0, 0));
    EXPECT_EQ(ColourAt(*Edit.document(), 2), QColor(0, 0, 255));
    EXPECT_EQ(Edit.textCursor().selectedText(), QStringLiteral("有"));
}

// Lines added with their colours in one edit end as lines added and then
// coloured run by run would, character for character: several lines, lone
// line breaks, a run from inside a character, a bidirectional control, a bad
// byte, a run over the view's own CR LF; and nothing is left selected.
TEST_F(RichEditViewTest, ColouredLinesEndAsLinesColouredOneRunAtATime) {
    struct Case {
        const char* Name;
        std::string Text;
        std::vector<ColourRun> Runs;  // offsets into Text
    };
    // In "lines", the heading is 18 bytes plus CR LF, so the first run of 20 ends at the next
    // line, and 38 is where 李 starts. In the second case byte 4 lies inside 张 and the end, byte 8,
    // inside 三. Both move to the end of their character, so 三 alone is coloured. The run of 17 is
    // 15 bytes of text plus the CR LF the view adds.
    const std::vector<Case> cases = {
        {"lines",
         "检查不通过：\r\n1) 张三.png\r\n2) 李四.txt",
         {{0, 20, ReportRed}, {38, 3, ReportBlue}}},
        {"from inside a character", "1) 张三.png", {{4, 4, ReportRed}}},
        {"lone breaks", "a\nb\rc", {{1, 3, ReportBlue}}},
        {"control and bad byte", "名\u202E字\xFF尾", {{3, 7, ReportRed}}},
        {"over the last CR LF", "压包失败！", {{0, 17, ReportRed}}},
        {"no runs", "照片", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QPlainTextEdit oneEdit, runByRun;
        RichEditView inOne(oneEdit), byRun(runByRun);
        for (RichEditView* view : {&inOne, &byRun}) view->AddLine("之前");
        // Runs count from the start of the view's whole text, not of the added one. The first line
        // puts 8 bytes before it, two characters of 3 bytes and CR LF, so each run is moved on by
        // that much.
        const size_t origin = inOne.Text().size();
        std::vector<ColourRun> runs = c.Runs;
        for (ColourRun& run : runs) run.Start += origin;
        inOne.AddColouredLines(c.Text, runs);
        byRun.AddLine(c.Text);
        for (const ColourRun& run : runs) byRun.ColourRange(run.Start, run.Length, run.Colour);

        EXPECT_EQ(inOne.Text(), byRun.Text());
        // Asserted because the loop below reads both documents at the same positions.
        ASSERT_EQ(oneEdit.toPlainText(), runByRun.toPlainText());
        int coloured = 0;
        for (int at = 0; at < oneEdit.document()->characterCount(); ++at) {
            if (oneEdit.document()->characterAt(at) == QChar::ParagraphSeparator) continue;
            EXPECT_EQ(ColourAt(*oneEdit.document(), at), ColourAt(*runByRun.document(), at))
                << "at " << at;
            coloured += ColourAt(*oneEdit.document(), at).has_value();
        }
        // Two edits without any colour would also agree, so a case with runs must have coloured
        // something.
        EXPECT_EQ(coloured > 0, !c.Runs.empty());
        EXPECT_FALSE(oneEdit.textCursor().hasSelection());
    }
}

}  // namespace
}  // namespace qolt
