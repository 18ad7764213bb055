// Names that would drive a terminal or reorder what the operator reads, through
// every place where photopack-cli prints one: the failure list, the archive path
// line, the "==>" header, the status line, the run log's Command line and the
// reasons on standard error. Ordinary names, Chinese included, come out byte for
// byte. The names here are ones Windows allows too; the control characters only
// POSIX names can hold are in CliHostileNamesPosixTest.cpp.

#include "CliHostileNames.h"

#include <filesystem>

#include "JpegFixtures.h"
#include "LoggedToolLines.h"

namespace qolt::test {

namespace fs = std::filesystem;

namespace {

// Puts each name on disk or on the command line, runs the program and checks two things: the
// expected shown form stands in its place, and nothing in the whole output is unsafe. FirstUnsafe
// does the second check by decoding UTF-8 strictly and asking Unsafe about each character.
// Terminal output goes through WithoutOwnSequences first, because the program's own escapes would
// be reported otherwise. The tests are written once against the fixture and run for every
// NameCase, here and in other instantiations.
const std::string Password = "k3j2c3o6f4l4e1q5m9x2al";

// Covers the control characters below U+0020, delete, the C1 range and the bidirectional
// embeddings, overrides, isolates and marks. Line feed passes because ordinary output consists of
// lines, so a line feed inside a name is caught only by comparing with its shown form.
bool Unsafe(char32_t c) {
    return (c < 0x20 && c != U'\n') || c == 0x7F || (c >= 0x80 && c <= 0x9F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

// A terminal's output without the sequences the program writes itself.
std::string WithoutOwnSequences(const std::string& text) {
    static const std::string Own[] = {"\r\x1b[K", "\x1b[31m", "\x1b[34m", "\x1b[0m"};
    std::string out;
    for (size_t at = 0; at < text.size();) {
        // Line ends are folded first. A carriage return that belongs neither to a line end nor to
        // an own sequence is kept, and FirstUnsafe then reports it.
        if (text.compare(at, 2, "\r\n") == 0) {
            out += '\n';
            at += 2;
            continue;
        }
        bool own = false;
        for (const std::string& sequence : Own) {
            if (text.compare(at, sequence.size(), sequence) == 0) {
                at += sequence.size();
                own = true;
                break;
            }
        }
        // Whatever is not an exact own sequence is copied byte by byte, so an escape that came
        // from a name survives for the check.
        if (!own) out += text[at++];
    }
    return out;
}

}  // namespace

// Returns at the first problem, with its byte offset. Broken UTF-8 counts as a problem too, since
// a raw byte such as 0x9B never reaches Unsafe as a character.
std::string FirstUnsafe(const std::string& text) {
    const std::string notUtf8 = "a byte that is not UTF-8 at ";
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The length follows from the lead byte. Stray continuation bytes, 0xC0, 0xC1 and anything
        // above 0xF4 cannot start a character and get 0.
        const size_t length = lead < 0x80                    ? 1
                              : lead >= 0xC2 && lead <= 0xDF ? 2
                              : lead >= 0xE0 && lead <= 0xEF ? 3
                              : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                             : 0;
        if (length == 0 || at + length > text.size()) return notUtf8 + std::to_string(at);
        // The mask keeps the payload bits of the lead byte. For e2 80 ae the length is 3 and the
        // mask 0x0F, giving 2; the next bytes make it 0x80 and then 0x202E, a character Unsafe
        // rejects.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return notUtf8 + std::to_string(at);
            c = (c << 6) | (next & 0x3F);
        }
        // Indexed by length, with entry 0 unused. A value below the least for its length is an
        // overlong form: e0 80 80 decodes to 0, below 0x800. Surrogates and values above 0x10FFFF
        // are refused as well.
        constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < Least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return notUtf8 + std::to_string(at);
        // The number is printed in decimal, so 0x202E reads "U+8238 (decimal)".
        if (Unsafe(c))
            return "U+" + std::to_string(static_cast<unsigned>(c)) + " (decimal) at " +
                   std::to_string(at);
        at += length;
    }
    return "";
}

// Cli is built from Bench, which the class declares before it. The rar installed here succeeds; a
// test that needs a failing one installs it again.
CliHostileNames::CliHostileNames() : Cli(Bench.ProgramDir() + "photopack-cli" + ExecutableSuffix) {
    fs::copy_file(
        Utf8Path(std::string(QOLT_OUT_DIR) + PathDelim + "photopack-cli" + ExecutableSuffix),
        Utf8Path(Cli));
    Bench.Install("rar", {.ArchiveBytes = "RAR"});
    Bench.Install("unrar", {});
}

ProgramRun CliHostileNames::Run(const std::vector<std::string>& args) const {
    RunSpec request;
    // With colour off, an escape sequence in the output can only be a leak, so ExpectSafe needs no
    // filtering.
    request.Argv = {Cli, "--color=never"};
    request.Argv.insert(request.Argv.end(), args.begin(), args.end());
    request.Env = {{"QOLT_ARCHIVE_PASSWORD", Password}};
    request.WorkingDir = Bench.Root();
    ProgramRun run = RunProgram(request);
    run.Out = WithLineFeeds(run.Out);
    run.Err = WithLineFeeds(run.Err);
    return run;
}

void CliHostileNames::ExpectSafe(const ProgramRun& run) {
    EXPECT_EQ(FirstUnsafe(run.Out), "") << run.Out;
    EXPECT_EQ(FirstUnsafe(run.Err), "") << run.Err;
}

TEST_P(CliHostileNames, ReportListsArchivePathAndHeaders) {
    const std::string good = Bench.Root() + "好" + Raw();
    const std::string bad = Bench.Root() + "坏" + Raw();
    for (const std::string& dir : {good, bad}) {
        fs::create_directories(Utf8Path(dir));
        WriteFile(dir + PathDelim + "考生001.jpg", MakeJpeg({}));
    }
    // The PNG fails the check, which brings its name into the failure list and keeps the second
    // folder from being packed; hence status 1.
    WriteFile(bad + PathDelim + Raw() + ".png", MakePng());

    const ProgramRun run = Run({good, bad});
    EXPECT_EQ(run.Status, 1) << run.Out << run.Err;
    ExpectSafe(run);
    const std::string shownGood = Bench.Root() + "好" + Shown();
    EXPECT_NE(run.Out.find("==> " + shownGood + " <==\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("==> " + Bench.Root() + "坏" + Shown() + " <==\n"), std::string::npos);
    EXPECT_NE(run.Out.find("生成的文件路径:  " + shownGood + ".uif\n"), std::string::npos)
        << run.Out;
    // The list has its own expected form, because a byte that is not UTF-8 appears there as U+FFFD
    // and not as a question mark.
    EXPECT_NE(run.Out.find("\n1) " + ShownInList() + ".png   "), std::string::npos) << run.Out;
    // Only the display is altered: the archive on disk carries the raw name.
    EXPECT_EQ(ReadFile(good + ".uif"), "RAR");
}

TEST_P(CliHostileNames, LoggedCommandLineAndToolOutput) {
    // A failing rar makes the program print its log record, and the tool's output repeats the raw
    // name, so both routes are tested in one run.
    Bench.Install("rar", {.ExitCode = 9, .Output = "Adding " + Raw() + "\n"});
    const std::string folder = Bench.Root() + "批" + Raw();
    fs::create_directories(Utf8Path(folder));
    WriteFile(folder + PathDelim + "考生001.jpg", MakeJpeg({}));

    const ProgramRun run = Run({folder});
    EXPECT_EQ(run.Status, 2);
    ExpectSafe(run);
    const std::string shown = Bench.Root() + "批" + Shown();
    // The question mark before the closing bracket stands for the line feed that ended the tool's
    // output; a record stays on one line.
    EXPECT_NE(run.Err.find("Command:[" +
                           LoggedRarLine(Bench.ToolDir(), shown + ".uif", shown + PathDelim) +
                           "], ExitCode:[9], RarMsg:[Adding " + Shown() + "?]\n"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Out.find("TQoltCompress"), std::string::npos) << run.Out;
}

TEST_P(CliHostileNames, ReasonsOnStandardError) {
    const ProgramRun missing = Run({Bench.Root() + "缺" + Raw()});
    EXPECT_NE(missing.Status, 0);
    ExpectSafe(missing);
    EXPECT_NE(missing.Err.find(Bench.Root() + "缺" + Shown()), std::string::npos) << missing.Err;

    // Here the name is part of an unknown option, so it reaches standard error through the
    // argument check, without any folder existing.
    const ProgramRun usage = Run({"--x" + Raw()});
    EXPECT_EQ(usage.Status, 64);
    ExpectSafe(usage);
    EXPECT_NE(usage.Err.find("unknown option '--x" + Shown() + "'\n"), std::string::npos)
        << usage.Err;
}

TEST_P(CliHostileNames, StatusLineOnATerminal) {
    const std::string name = "好" + Raw();
    fs::create_directories(Utf8Path(Bench.Root() + name));
    WriteFile(Bench.Root() + name + PathDelim + "考生001.jpg", MakeJpeg({}));
    RunSpec request;
    // Colour is left at its default, as an operator would run it. The relative name makes the
    // status line begin with the name itself and not the bench's path.
    request.Argv = {Cli, name};
    request.Env = {{"QOLT_ARCHIVE_PASSWORD", Password}};
    request.WorkingDir = Bench.Root();
    request.OnTerminal = true;
    const ProgramRun run = RunProgram(request);
    EXPECT_EQ(run.Status, 0) << run.Terminal;
    // The carriage return and erase sequence come from the program and redraw the line; only the
    // name after them is replaced.
    EXPECT_NE(run.Terminal.find("\r\x1b[K正在检查 好" + Shown() + "  "), std::string::npos)
        << run.Terminal;
    EXPECT_EQ(FirstUnsafe(WithoutOwnSequences(run.Terminal)), "") << run.Terminal;
}

// One question mark stands for one character, not one byte: c2 9b becomes a single "?". Literals
// are split after some escapes because a hex escape takes in every hex digit that follows, so
// "\x9b" directly before "31m" would be read as a longer number. The labels become test names and
// therefore have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Names, CliHostileNames,
                         ::testing::Values(NameCase{"Chinese", "考生 照片（补拍）",
                                                    "考生 照片（补拍）"},
                                           NameCase{"C1Csi",
                                                    "x\xc2\x9b"
                                                    "31m",
                                                    "x?31m"},
                                           NameCase{"C1RangeEnds", "\xc2\x80-\xc2\x9f", "?-?"},
                                           NameCase{"BidiOverride",
                                                    "gpj.\xe2\x80\xae"
                                                    "exe",
                                                    "gpj.?exe"},
                                           NameCase{"BidiEmbeddings",
                                                    "\xe2\x80\xaa"
                                                    "a\xe2\x80\xab"
                                                    "b\xe2\x80\xac"
                                                    "c\xe2\x80\xad",
                                                    "?a?b?c?"},
                                           NameCase{"BidiIsolates",
                                                    "\xe2\x81\xa6"
                                                    "ab\xe2\x81\xa7"
                                                    "c\xe2\x81\xa8"
                                                    "d\xe2\x81\xa9",
                                                    "?ab?c?d?"},
                                           NameCase{"BidiMarks",
                                                    "考\xe2\x80\x8e"
                                                    "生\xe2\x80\x8f"
                                                    "001\xd8\x9c",
                                                    "考?生?001?"}),
                         [](const auto& info) { return std::string(info.param.Label); });

}  // namespace qolt::test
