// The window's worker logs while the window's thread flushes or closes the run
// log: every line arrives whole, none is lost while the file is open, and
// nothing follows the footer. Meant for the ThreadSanitizer pass as well.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FixedEnvironment.h"
#include "TempDir.h"
#include "log/qoltLogger.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;

// Four writers with 300 lines each make 1200 messages, all different.
constexpr int Writers = 4;
constexpr int LinesEach = 300;
// Clock, process and thread number are fixed, so every writer's lines begin alike and just the
// message tells the writers apart.
const std::string LinePrefix = "[24/06/15-13:45:01 123][ERR][Px01A4][Tx012C] ";

// The messages of the well-formed lines in text; false in ok for any other line
// between the header and footer blocks.
std::vector<std::string> Messages(const std::string& text, bool& ok) {
    // Walks the text from one line end to the next. Text after the last "\r\n" is an unfinished
    // line and makes ok false.
    std::vector<std::string> messages;
    ok = true;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ok = false;
            break;
        }
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        // Accepts the prefix at the very start of the line only. A line broken after its prefix
        // still passes here, but its message is then missing from Expected, so callers compare the
        // messages as well.
        if (line.rfind(LinePrefix, 0) == 0)
            messages.push_back(line.substr(LinePrefix.size()));
        else if (line.empty() || (line[0] != '=' && line[0] != '\t'))
            ok = false;
    }
    return messages;
}

class LoggerThreads : public testing::Test {
  protected:
    LoggerThreads() {
        Logger.SetEnvironment(Env.Get());
        Logger.Config().LogFileName = (Dir.Path() / "qolt.log").string();
    }

    // Writers log LinesEach lines each while other runs on this thread; returns
    // once every writer has ended.
    template <typename Other>
    void WriteWhile(Other&& other) {
        // Counts the writers that have finished. The threads hold a reference to it, so they must
        // be joined before this function returns.
        std::atomic<int> done{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < Writers; ++w) {
            // The writer number is captured by value, because the loop changes it while threads
            // are starting.
            writers.emplace_back([this, w, &done] {
                for (int i = 0; i < LinesEach; ++i) Logger.LogWrite(1, "writer %d line %d", {w, i});
                ++done;
            });
        }
        // Runs on the calling thread alongside the writers. It gets the counter so that it can
        // keep going until the last writer is done.
        other(done);
        for (std::thread& writer : writers) writer.join();
    }

    static std::set<std::string> Expected() {
        std::set<std::string> lines;
        for (int w = 0; w < Writers; ++w)
            for (int i = 0; i < LinesEach; ++i)
                lines.insert("writer " + std::to_string(w) + " line " + std::to_string(i));
        return lines;
    }

    test::TempDir Dir;
    test::FixedEnvironment Env;
    TqoltLogger Logger;
};

TEST_F(LoggerThreads, ManyWritersAndAFlusherLoseNoLineAndSplitNone) {
    ASSERT_TRUE(Logger.Open());
    WriteWhile([this](const std::atomic<int>& done) {
        while (done.load() < Writers) {
            Logger.Flush();
            EXPECT_TRUE(Logger.IsOpen());
        }
    });
    // Close comes before reading, so that the file is complete up to its footer.
    Logger.Close();
    bool ok = false;
    const std::vector<std::string> messages = Messages(test::ReadFile(Dir.Path() / "qolt.log"), ok);
    EXPECT_TRUE(ok);
    // The count finds a line written twice, which the set comparison would hide; the set finds a
    // lost or damaged one.
    EXPECT_EQ(messages.size(), static_cast<size_t>(Writers * LinesEach));
    EXPECT_EQ(std::set<std::string>(messages.begin(), messages.end()), Expected());
}

TEST_F(LoggerThreads, RotationUnderManyWritersKeepsEveryLine) {
    // The 1200 lines take 62 to 64 bytes each, about 76,000 in all, so this limit forces several
    // rotations while the writers run. The clock stands still, so the rotated files share one time
    // stamp and need numbers to keep their names apart.
    Logger.Config().MaxFileSize = 8192;
    ASSERT_TRUE(Logger.Open());
    WriteWhile([this](const std::atomic<int>& done) {
        while (done.load() < Writers) Logger.Flush();
    });
    Logger.Close();
    std::vector<std::string> messages;
    size_t files = 0;
    // Messages are gathered from the live file and all rotated ones. The order of the files does
    // not matter, since the result is compared as a set.
    for (const auto& entry : fs::directory_iterator(Dir.Path())) {
        bool ok = false;
        for (std::string& m : Messages(test::ReadFile(entry.path()), ok))
            messages.push_back(std::move(m));
        EXPECT_TRUE(ok) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 2u) << "too few rotations to test them";
    EXPECT_EQ(messages.size(), static_cast<size_t>(Writers * LinesEach));
    EXPECT_EQ(std::set<std::string>(messages.begin(), messages.end()), Expected());
}

TEST_F(LoggerThreads, ACloseWhileOthersWriteEndsTheFileWithItsFooter) {
    ASSERT_TRUE(Logger.Open());
    // Closes once, at an arbitrary point among the writes. Lines that come later find no open file
    // and are dropped, so the number of messages may be anything up to 1200, but none may follow
    // the footer.
    WriteWhile([this](const std::atomic<int>&) {
        std::this_thread::yield();
        Logger.Close();
    });
    EXPECT_FALSE(Logger.IsOpen());
    const std::string text = test::ReadFile(Dir.Path() / "qolt.log");
    // The leading space matches the footer's "Subject End-Time: " form; the header's label is
    // "Created-Time".
    const size_t footer = text.find(" End-Time: ");
    ASSERT_NE(footer, std::string::npos);
    EXPECT_EQ(text.find(LinePrefix, footer), std::string::npos) << "a line after the footer";
    bool ok = false;
    const std::vector<std::string> messages = Messages(text, ok);
    EXPECT_TRUE(ok);
    EXPECT_LE(messages.size(), static_cast<size_t>(Writers * LinesEach));
}

}  // namespace
}  // namespace qolt
