// Both tools show the overall percentage as RAR's console tools do: four
// backspaces and "%3d%%", flushed at once, whenever it grows by 1 or more.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "ProgressMeter.h"
#include "TempDir.h"
#include "TestBytes.h"
#include "ToolRun.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::ToolResult;

// Returns the exact bytes a ProgressMeter writes for these updates, collected in a memory stream.
std::string Meter(uint64_t total, const std::vector<uint64_t>& updates, bool complete) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    {
        // The inner scope destroys the meter before its stream is closed.
        ProgressMeter meter(f, total);
        for (uint64_t u : updates) meter.Update(u);
        if (complete) meter.Complete();
    }
    // open_memstream guarantees text and size only after a flush or close, so the string is built
    // afterwards. The buffer then belongs to the caller and has to be freed.
    std::fclose(f);
    std::string out(text, size);
    free(text);
    return out;
}

TEST(Progress, PrintsEachWholePercentGainedOnce) {
    struct Case {
        const char* What;
        uint64_t Total;
        std::vector<uint64_t> Updates;
        bool Complete;
        std::string Expected;
    };
    // Percentages are rounded down: of 1000, 9 is 0 % and prints nothing, 10 prints 1, 15 and 19
    // are still 1 and print nothing, 20 prints 2, and 999 prints 99. In the last row 2^61 times
    // 100 does not fit into 64 bits, so multiplying before dividing would give a wrong figure.
    const Case cases[] = {
        {"below 1 % shows nothing", 1000, {0, 5, 9}, false, ""},
        {"steps of 1 % and more",
         1000,
         {10, 15, 19, 20, 500, 999, 1000, 1000},
         false,
         "\b\b\b\b  1%\b\b\b\b  2%\b\b\b\b 50%\b\b\b\b 99%\b\b\b\b100%"},
        {"never backwards", 100, {50, 40, 50, 51}, false, "\b\b\b\b 50%\b\b\b\b 51%"},
        {"past the total counts as the total", 100, {250}, false, "\b\b\b\b100%"},
        {"completion", 100, {30}, true, "\b\b\b\b 30%\b\b\b\b100%"},
        {"nothing to do is all done", 0, {0}, false, "\b\b\b\b100%"},
        {"sizes past 2^57 do not overflow",
         uint64_t{1} << 62,
         {uint64_t{1} << 61},
         false,
         "\b\b\b\b 50%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Meter(c.Total, c.Updates, c.Complete), c.Expected) << c.What;
}

// The percentages shown, and the output with them taken out.
std::pair<std::vector<int>, std::string> SplitProgress(const std::string& output) {
    std::vector<int> shown;
    std::string rest;
    const auto digitOrSpace = [](char c) { return c == ' ' || (c >= '0' && c <= '9'); };
    // The step is 8 bytes for a percentage and 1 for anything else, so the loop header has no
    // increment. A backspace that is not part of a full group lands in rest, where the caller
    // looks for it.
    for (size_t i = 0; i < output.size();) {
        // "\b\b\b\b", two digits or spaces, a digit, "%".
        if (output.compare(i, 4, "\b\b\b\b") == 0 && i + 8 <= output.size() &&
            digitOrSpace(output[i + 4]) && digitOrSpace(output[i + 5]) && output[i + 6] >= '0' &&
            output[i + 6] <= '9' && output[i + 7] == '%') {
            // stoi skips the leading spaces, so "  1" gives 1.
            shown.push_back(std::stoi(output.substr(i + 4, 3)));
            i += 8;
            continue;
        }
        rest += output[i++];
    }
    return {shown, rest};
}

// Requires percentages that grow strictly, start at 1 or more and end at 100. The ASSERT leaves
// only this function, before front and back would touch an empty vector; the calling test goes on.
void ExpectRising(const std::vector<int>& shown, const char* what) {
    ASSERT_FALSE(shown.empty()) << what;
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]) << what;
    EXPECT_GE(shown.front(), 1) << what;
    EXPECT_EQ(shown.back(), 100) << what;
}

TEST(Progress, BothToolsWhileAddingTestingAndExtracting) {
    test::TempDir tmp;
    const fs::path folder = tmp.Path() / "in";
    fs::create_directory(folder);
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        const std::string number = std::to_string(i);
        names.push_back("p" + number + ".jpg");
        // Sizes run from 20000 to 59000 bytes, 1,580,000 in all. The 12,582,912 bytes of big.jpg
        // added below are thus almost nine tenths of the total.
        test::WriteFile(folder / names.back(), test::PseudoRandomBytes(20000 + 1000 * i, i));
    }
    // Streamed in pieces: its percentages come while it is being added.
    names.push_back("big.jpg");
    test::WriteFile(folder / "big.jpg", test::PseudoRandomBytes(12 << 20, 99));
    const std::string archive = (tmp.Path() / "in.uif").string();
    const std::string pw = "-hpprogress-of-the-bytes";
    // The elements of a braced list are evaluated from left to right, so the archive exists before
    // it is tested and extracted.
    const ToolResult runs[] = {
        RunTool({test::RarPath(), "a", pw, "-ep", archive, folder.string() + "/"}),
        RunTool({test::UnrarPath(), "t", pw, archive}),
        RunTool({test::UnrarPath(), "x", pw, archive, (tmp.Path() / "out").string() + "/"}),
    };
    const char* verbs[] = {"Adding    ", "Testing     ", "Extracting  "};
    const char* ends[] = {"\nDone\n", "\nAll OK\n", "\nAll OK\n"};
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(runs[k].ExitCode, 0) << runs[k].Output;
        const auto [shown, rest] = SplitProgress(runs[k].Output);
        ExpectRising(shown, verbs[k]);
        EXPECT_GE(shown.size(), 10u) << verbs[k];
        // The rest reads as before: no stray backspace, a line per entry, the summary last.
        EXPECT_EQ(rest.find('\b'), std::string::npos) << verbs[k];
        const std::string verb = verbs[k];
        // The newline in front and the space behind pin the name to its own entry line. This works
        // only on the text without percentages, which can stand between the newline and the verb.
        for (const std::string& name : names)
            EXPECT_NE(rest.find("\n" + verb + name + " "), std::string::npos)
                << verbs[k] << name << "\n"
                << rest;
        // The distance from the last match to the end equals the summary's length only if nothing
        // follows it. Without a match, npos makes the left side rest.size() + 1, which fails too.
        EXPECT_EQ(rest.size() - rest.rfind(ends[k]), std::string(ends[k]).size()) << rest;
    }
    // During the big file alone, several percentages.
    const std::string& added = runs[0].Output;
    const size_t bigLine = added.find("Adding    big.jpg");
    ASSERT_NE(bigLine, std::string::npos);
    // The percentages of the big file stand on its own line, before the verb, so the slice from
    // the last newline up to "Adding" holds just those.
    const size_t lineStart = added.rfind('\n', bigLine) + 1;
    EXPECT_GE(SplitProgress(added.substr(lineStart, bigLine - lineStart)).first.size(), 3u);
    const auto listed = SplitProgress(RunTool({test::UnrarPath(), "l", pw, archive}).Output);
    EXPECT_TRUE(listed.first.empty()) << "a listing shows no percentage";
}

// The percentage reaches the reader while the tool is still at work: a
// sparse 2 GiB file takes a good second to encrypt.
TEST(Progress, FlushedAsItGrows) {
    test::TempDir tmp;
    const fs::path folder = tmp.Path() / "in";
    fs::create_directory(folder);
    {
        std::FILE* f = std::fopen((folder / "sparse.jpg").c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Sets the length to 2 GiB without writing data, so the file costs hardly any disk space
        // yet is read as zeros in full.
        ASSERT_EQ(ftruncate(fileno(f), off_t{2} << 30), 0);
        std::fclose(f);
    }
    test::RunningTool rar({test::RarPath(), "a", "-hpflushed-progress", "-ep",
                           (tmp.Path() / "in.uif").string(), folder.string() + "/"});
    // One percent is about 21 MB of input. If output were held back in a buffer, this text would
    // not arrive while the tool is working, and the two checks below would find "Done" or an ended
    // process.
    ASSERT_TRUE(rar.ReadUntil("\b\b\b\b  1%")) << rar.Output();
    EXPECT_EQ(rar.Output().find("Done"), std::string::npos);
    EXPECT_FALSE(rar.CommandLine().empty()) << "the tool had already ended";
    // The rest of the work is not needed. Finish must then report SIGKILL, which shows that the
    // tool had not ended by itself.
    rar.Signal(SIGKILL);
    EXPECT_EQ(rar.Finish().Signal, SIGKILL);
}

}  // namespace
}  // namespace qolt
