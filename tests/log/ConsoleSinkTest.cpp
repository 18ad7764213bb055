// The console channel handed to a sink of the program's choosing: the console
// companion sends the run log's lines to standard error that way.

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "FixedEnvironment.h"
#include "log/qoltLogger.h"

namespace qolt {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

std::string Taken;
// Appends without adding a separator, so the line ends seen in Taken are those the logger passed.
void TakeLine(std::string_view line) {
    Taken += line;
}
// Fails the way a write to a closed pipe would, with EPIPE in a system_error.
void RefuseLine(std::string_view) {
    throw std::system_error(EPIPE, std::generic_category(), "run log console output");
}

// The sink and the console build flag are set through free functions and outlive a single logger.
// The destructor therefore puts both back, and the constructor empties the global Taken, so that
// no test sees another's state.
class ConsoleSink : public testing::Test {
  protected:
    ConsoleSink() {
        Logger.SetEnvironment(Env.Get());
        Logger.Config().Outputs = LogOutputConsole;
        Taken.clear();
    }
    ~ConsoleSink() override {
        SetConsoleLineSink(nullptr);
        SetConsoleBuild(false);
    }
    test::FixedEnvironment Env;
    TqoltLogger Logger;
};

TEST_F(ConsoleSink, TakesEachLineInsteadOfStandardOutput) {
    SetConsoleBuild(true);
    SetConsoleLineSink(&TakeLine);
    CaptureStdout();
    CaptureStderr();
    Logger.LogWrite(1, "one %s", {"a\nb"});
    Logger.LogWrite(1, "two", {});
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");
    // The process id 420 is 01A4 in hexadecimal and the thread id 300 is 012C. The newline inside
    // the argument is passed on unchanged, and each line ends in one CRLF.
    EXPECT_EQ(Taken,
              "[24/06/15-13:45:01 123][ERR][Px01A4][Tx012C] one a\nb\r\n"
              "[24/06/15-13:45:01 123][ERR][Px01A4][Tx012C] two\r\n");
}

TEST_F(ConsoleSink, NothingInAWindowBuildAndStandardOutputOnceCleared) {
    // The console build flag is still off here, so even an installed sink receives nothing.
    SetConsoleLineSink(&TakeLine);
    Logger.LogWrite(1, "quiet", {});
    EXPECT_EQ(Taken, "");

    SetConsoleBuild(true);
    SetConsoleLineSink(nullptr);
    CaptureStdout();
    Logger.LogWrite(1, "loud", {});
    // Standard output gets a second CRLF after the line, which a sink does not get.
    EXPECT_EQ(GetCapturedStdout(), "[24/06/15-13:45:01 123][ERR][Px01A4][Tx012C] loud\r\n\r\n");
    EXPECT_EQ(Taken, "");
}

TEST_F(ConsoleSink, AFailingSinkIsRaisedAndSkipsTheDebugger) {
    SetConsoleBuild(true);
    SetConsoleLineSink(&RefuseLine);
    Logger.Config().Outputs = LogOutputConsole | LogOutputDebugger;
    CaptureStderr();
    // The sink's exception reaches the caller of LogWrite unchanged. With the debugger channel
    // also on, standard error must still stay empty.
    EXPECT_THROW(Logger.LogWrite(1, "lost", {}), std::system_error);
    EXPECT_EQ(GetCapturedStderr(), "");
}

}  // namespace
}  // namespace qolt
