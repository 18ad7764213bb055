// Names that would drive a terminal, through every place where photopack-cli
// prints one: the failure list, the archive path line, the "==>" header, the
// status line, the run log's Command line and the reasons on standard error.
// Ordinary names, Chinese included, come out byte for byte.

#include <gtest/gtest.h>
#include <locale.h>

#include <cwchar>
#include <filesystem>

#include "CliRun.h"
#include "JpegFixtures.h"
#include "LoggedToolLines.h"
#include "PackerFixtures.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::RunSpec;

const std::string Password = "k3v9q2m7x1p8r4t6w0z5ab";

struct NameCase {
    const char* Label;
    std::string Raw;
    std::string Shown;
    // In the report's lists the name has been through UTF-16, where a byte that
    // is not UTF-8 became U+FFFD; empty when that is Shown.
    std::string ShownInList = "";
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.Label;
}

// The first character in text that could drive a terminal, described; empty when
// none. Decoded by the C library, not by the code under test.
std::string FirstUnsafe(const std::string& text) {
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    const locale_t saved = uselocale(utf8);
    std::string found;
    std::mbstate_t state{};
    for (size_t at = 0; at < text.size() && found.empty();) {
        wchar_t c = 0;
        size_t length = std::mbrtowc(&c, text.data() + at, text.size() - at, &state);
        if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2)) {
            found = "a byte that is not UTF-8";
            break;
        }
        if (length == 0) length = 1;
        if ((c < 0x20 && c != L'\n') || c == 0x7F || (c >= 0x80 && c <= 0x9F) ||
            (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            found = "U+" + std::to_string(static_cast<unsigned>(c)) + " (decimal)";
        if (!found.empty()) found += " at " + std::to_string(at);
        at += length;
    }
    uselocale(saved);
    freelocale(utf8);
    return found;
}

// A terminal's output without the sequences the program writes itself.
std::string WithoutOwnSequences(std::string text) {
    for (const std::string own : {"\r\x1b[K", "\x1b[31m", "\x1b[34m", "\x1b[0m", "\r\n"}) {
        for (size_t at = text.find(own); at != std::string::npos; at = text.find(own, at))
            text.replace(at, own.size(), own == "\r\n" ? "\n" : "");
    }
    return text;
}

class CliHostileNames : public ::testing::TestWithParam<NameCase> {
  protected:
    CliHostileNames() {
        fs::copy_file(std::string(QOLT_OUT_DIR) + "/photopack-cli", Cli);
        Bench.Install("rar", {0, "", "printf RAR > \"$6\""});
        Bench.Install("unrar", {});
    }

    ProgramRun Run(const std::vector<std::string>& args) const {
        RunSpec request;
        request.Argv = {Cli, "--color=never"};
        request.Argv.insert(request.Argv.end(), args.begin(), args.end());
        request.Env = {{"QOLT_ARCHIVE_PASSWORD", Password}};
        request.WorkingDir = Bench.Root();
        return test::RunProgram(request);
    }

    static void ExpectSafe(const ProgramRun& run) {
        EXPECT_EQ(FirstUnsafe(run.Out), "") << run.Out;
        EXPECT_EQ(FirstUnsafe(run.Err), "") << run.Err;
    }

    const std::string& Raw() const { return GetParam().Raw; }
    const std::string& Shown() const { return GetParam().Shown; }
    std::string ShownInList() const {
        return GetParam().ShownInList.empty() ? Shown() : GetParam().ShownInList;
    }

    test::ToolBench Bench;
    std::string Cli = Bench.ProgramDir() + "photopack-cli";
};

TEST_P(CliHostileNames, ReportListsArchivePathAndHeaders) {
    const std::string good = Bench.Root() + "好" + Raw();
    const std::string bad = Bench.Root() + "坏" + Raw();
    for (const std::string& dir : {good, bad}) {
        fs::create_directories(dir);
        test::WriteFile(dir + "/考生001.jpg", test::MakeJpeg({}));
    }
    test::WriteFile(bad + "/" + Raw() + ".png", test::MakePng());

    const ProgramRun run = Run({good, bad});
    EXPECT_EQ(run.Status, 1) << run.Out << run.Err;
    ExpectSafe(run);
    const std::string shownGood = Bench.Root() + "好" + Shown();
    EXPECT_NE(run.Out.find("==> " + shownGood + " <==\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("==> " + Bench.Root() + "坏" + Shown() + " <==\n"), std::string::npos);
    EXPECT_NE(run.Out.find("生成的文件路径:  " + shownGood + ".uif\n"), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("\n1) " + ShownInList() + ".png   "), std::string::npos) << run.Out;
    EXPECT_EQ(test::ReadFile(good + ".uif"), "RAR");
}

TEST_P(CliHostileNames, LoggedCommandLineAndToolOutput) {
    Bench.Install("rar", {9, "Adding " + Raw() + "\n", ""});
    const std::string folder = Bench.Root() + "批" + Raw();
    fs::create_directories(folder);
    test::WriteFile(folder + "/考生001.jpg", test::MakeJpeg({}));

    const ProgramRun run = Run({folder});
    EXPECT_EQ(run.Status, 2);
    ExpectSafe(run);
    const std::string shown = Bench.Root() + "批" + Shown();
    EXPECT_NE(run.Err.find("Command:[" +
                           test::LoggedRarLine(Bench.ToolDir(), shown + ".uif", shown + "/") +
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

    const ProgramRun usage = Run({"--x" + Raw()});
    EXPECT_EQ(usage.Status, 64);
    ExpectSafe(usage);
    EXPECT_NE(usage.Err.find("unknown option '--x" + Shown() + "'\n"), std::string::npos)
        << usage.Err;
}

TEST_P(CliHostileNames, StatusLineOnATerminal) {
    const std::string name = "好" + Raw();
    fs::create_directories(Bench.Root() + name);
    test::WriteFile(Bench.Root() + name + "/考生001.jpg", test::MakeJpeg({}));
    RunSpec request;
    request.Argv = {Cli, name};
    request.Env = {{"QOLT_ARCHIVE_PASSWORD", Password}};
    request.WorkingDir = Bench.Root();
    request.OnTerminal = true;
    const ProgramRun run = test::RunProgram(request);
    EXPECT_EQ(run.Status, 0) << run.Terminal;
    EXPECT_NE(run.Terminal.find("\r\x1b[K正在检查 好" + Shown() + "  "), std::string::npos)
        << run.Terminal;
    EXPECT_EQ(FirstUnsafe(WithoutOwnSequences(run.Terminal)), "") << run.Terminal;
}

INSTANTIATE_TEST_SUITE_P(
    Names, CliHostileNames,
    ::testing::Values(NameCase{"Chinese", "考生 照片（补拍）", "考生 照片（补拍）"},
                      NameCase{"ScreenClearAndTitle", "a\x1b[2J\x1b[H\x1b]0;pwned\a",
                               "a?[2J?[H?]0;pwned?"},
                      NameCase{"ClipboardWrite", "\x1b]52;c;cHduZWQ=\a", "?]52;c;cHduZWQ=?"},
                      NameCase{"C1Csi",
                               "x\xc2\x9b"
                               "31m",
                               "x?31m"},
                      NameCase{"EightBitCsi",
                               "x\x9b"
                               "31m",
                               "x?31m",
                               "x\xef\xbf\xbd"
                               "31m"},
                      NameCase{"BidiOverride",
                               "gpj.\xe2\x80\xae"
                               "exe",
                               "gpj.?exe"},
                      NameCase{"BidiIsolates",
                               "\xe2\x81\xa6"
                               "ab\xe2\x81\xa9",
                               "?ab?"},
                      NameCase{"CarriageReturnDeleteTab",
                               "a\rb\x7f"
                               "c\td",
                               "a?b?c?d"},
                      NameCase{"LineFeed", "a\nb", "a?b"}),
    [](const auto& info) { return std::string(info.param.Label); });

}  // namespace
}  // namespace qolt
