// Names in the tools' own output cannot drive the terminal: controls and
// bidirectional overrides come out as "?", every other name byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "ArchiveName.h"
#include "TempDir.h"
#include "ToolRun.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;

// What labels a failing row and also serves as the file's content in the tool test, so it has to
// differ between rows. A row whose Shown equals Name demands that the name passes untouched.
struct NameCase {
    const char* What;
    std::string Name;
    std::string Shown;
};

// One "?" stands for a whole character, not for a byte: the two bytes c2 9b become one "?", and so
// do the three bytes e2 80 ae. The literal is split after \x9b because a hex escape takes every
// hex digit that follows, so "31" would be read into it.
const NameCase kNames[] = {
    {"escape sequences and a bell", "a\x1b[2J\x1b]0;pwned\x07.jpg", "a?[2J?]0;pwned?.jpg"},
    {"tab, newline, carriage return", "t\tn\nr\r.jpg", "t?n?r?.jpg"},
    {"DEL", "del\x7f.jpg", "del?.jpg"},
    {"C1 CSI as UTF-8",
     "c1\xc2\x9b"
     "31m.jpg",
     "c1?31m.jpg"},
    {"C1 NEL and APC", "\xc2\x85x\xc2\x9f.jpg", "?x?.jpg"},
    {"right-to-left override", "bidi\xe2\x80\xaegpj.exe", "bidi?gpj.exe"},
    {"embeddings and pop", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad.jpg", "????.jpg"},
    {"isolates", "\xe2\x81\xa6x\xe2\x81\xa7y\xe2\x81\xa8z\xe2\x81\xa9.jpg", "?x?y?z?.jpg"},
    {"Chinese", "考生 张三 01.jpg", "考生 张三 01.jpg"},
    {"neighbours of the bidi controls", "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa.jpg",
     "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa.jpg"},
    {"Latin-1 letters and NBSP", "caf\xc3\xa9\xc2\xa0.jpg", "caf\xc3\xa9\xc2\xa0.jpg"},
    {"private-use bytes of a non-UTF-8 name", "bad\xee\x82\x9b.jpg", "bad\xee\x82\x9b.jpg"},
};

TEST(ConsoleNames, PrintableMapsOnlyWhatSteersATerminal) {
    for (const NameCase& c : kNames) EXPECT_EQ(Printable(c.Name), c.Shown) << c.What;
    // Lone bytes that are not UTF-8: the C1 range is a control to an 8-bit terminal.
    EXPECT_EQ(Printable("x\x9b"
                        "2Jy\x80z"),
              "x?2Jy?z");
    // 0xa0 is the first byte past the C1 range 0x80 to 0x9f, so these stray bytes stay as they
    // are.
    EXPECT_EQ(Printable("x\xff\xfe\xa0y"), "x\xff\xfe\xa0y");
    EXPECT_EQ(Printable("\xc2"), "\xc2");  // a cut sequence is no control
}

// The first loop catches a name that slipped through whole, which is the only way the tab and
// newline row is noticed: the tools print newlines of their own. A lone \x9b is left out of the
// second list because the private-use row legitimately ends in that byte.
bool HasSteeringBytes(const std::string& output) {
    for (const NameCase& c : kNames)
        if (c.Name != c.Shown && output.find(c.Name) != std::string::npos) return true;
    for (const char* bad :
         {"\x1b", "\x07", "\x7f", "\xc2\x9b", "\xc2\x85", "\xe2\x80\xae", "\xe2\x81\xa6", "\r"})
        if (output.find(bad) != std::string::npos) return true;
    return false;
}

TEST(ConsoleNames, ThroughTheToolsOutput) {
    test::TempDir tmp;
    const fs::path dir = tmp.Path() / "in";
    fs::create_directories(dir);
    for (const NameCase& c : kNames) test::WriteFile(dir / c.Name, c.What);
    const std::string archive = (tmp.Path() / "names.rar").string();
    // With -hp the names themselves are encrypted, so listing needs the password just as testing
    // and extracting do.
    const std::string pw = "-hpn4mes-on-the-console";
    const test::ToolResult made =
        test::RunTool({test::RarPath(), "a", pw, "-ep", archive, dir.string() + "/"});
    ASSERT_EQ(made.ExitCode, 0) << made.Output;
    const test::ToolResult listed = test::RunTool({test::UnrarPath(), "l", pw, archive});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Output;
    const test::ToolResult tested = test::RunTool({test::UnrarPath(), "t", pw, archive});
    ASSERT_EQ(tested.ExitCode, 0) << tested.Output;
    const fs::path out = tmp.Path() / "out";
    const test::ToolResult extracted =
        test::RunTool({test::UnrarPath(), "x", pw, archive, out.string() + "/"});
    ASSERT_EQ(extracted.ExitCode, 0) << extracted.Output;
    // A name that does not exist on disk reaches the output through an error line.
    const test::ToolResult missing = test::RunTool(
        {test::RarPath(), "a", pw, archive + ".2", (tmp.Path() / kNames[0].Name).string()});
    EXPECT_NE(missing.ExitCode, 0);
    // The missing run is checked for steering bytes like the others but then skipped, since it was
    // given one name and not the table.
    for (const test::ToolResult* run : {&made, &listed, &tested, &extracted, &missing}) {
        EXPECT_FALSE(HasSteeringBytes(run->Output)) << run->Output;
        if (run == &missing) continue;
        for (const NameCase& c : kNames)
            EXPECT_NE(run->Output.find(c.Shown), std::string::npos) << c.What << "\n"
                                                                    << run->Output;
    }
    EXPECT_NE(missing.Output.find(kNames[0].Shown), std::string::npos) << missing.Output;
    // Only the console sees "?": the files come back under their own names.
    for (const NameCase& c : kNames) EXPECT_EQ(test::ReadFile(out / c.Name), c.What) << c.What;
}

}  // namespace
}  // namespace qolt
