/*
 * Checks the life of a TqoltLogger's file against exact text: the header at opening, the lines,
 * the rotation once a size limit is passed, and the footer at closing or destruction. The fixture
 * gives the logger a temporary directory and a settable clock with fixed process and thread
 * numbers, so whole files can be compared with strings built by Header, Line and Footer. Moving
 * the clock between two steps shows which step wrote which part. The last test keeps the real
 * system environment instead and looks for real paths and the real process number.
 */
#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "FixedEnvironment.h"
#include "TempDir.h"
#include "log/qoltLogger.h"
#include "platform/Program.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

const std::string Rule = "=============================================================\r\n";

// The timeKind label tells how the file began: "Created-Time" after Open, "Continued-Time" after a
// rotation. The module defaults to the program's own path, which is what the logger prints while
// no module handle is set.
std::string Header(const std::string& timeKind, const std::string& stamp,
                   const std::string& module = "/opt/photopack/photopack") {
    return Rule + "\tZorvane log file\r\n" + "\tSubject : Photo Pack\r\n" + "\t" + timeKind + ": " +
           stamp + "\r\n" + "\tApplication: /opt/photopack/photopack\r\n" + "\tModule: " + module +
           "\r\n" + "\tPID: 420 (0x01A4) App ver: , Module ver: \r\n" + Rule;
}

// Closes a file with "Continue-Time" when the log goes on in a new file after rotation, or
// "End-Time" when the logger is closed or destroyed.
std::string Footer(const std::string& timeKind, const std::string& stamp) {
    return Rule + "\tPhoto Pack " + timeKind + ": " + stamp + "\r\n" + "\tPID: 420 (0x01A4)\r\n" +
           Rule;
}

// Process 420 is 0x01A4 (256 + 160 + 4) and thread 300 is 0x012C, both padded to four hexadecimal
// digits.
std::string Line(const std::string& stamp, const std::string& message) {
    return "[" + stamp + "][ERR][Px01A4][Tx012C] " + message + "\r\n";
}

// Returns a set because directory iteration has no defined order; comparing whole sets also
// catches a file that should not be there.
std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

// Stamps use a two-digit year and three-digit milliseconds: LogTime{2024, 6, 15, 13, 40, 0, 0}
// gives this text.
constexpr const char* Early = "24/06/15-13:40:00 000";
constexpr const char* LateStamp = "24/06/15-13:45:01 123";

class LoggerFile : public testing::Test {
  protected:
    LoggerFile() {
        *Env.Time = LogTime{2024, 6, 15, 13, 40, 0, 0};
        Logger.SetEnvironment(Env.Get());
        // Subject and file name must be set before Open, which writes the subject into the header
        // of the named file.
        Logger.Config().Subject = "Photo Pack";
        Logger.Config().LogFileName = LogPath().string();
    }
    fs::path LogPath() const { return Dir.Path() / "qolt.log"; }
    // Changes the time behind the environment the logger already holds, so the next write sees it
    // without another SetEnvironment.
    void GoLate() { *Env.Time = LogTime{2024, 6, 15, 13, 45, 1, 123}; }

    // Logger is declared last and so destroyed first: it can still write its footer while the
    // directory and the clock exist.
    test::TempDir Dir;
    test::FixedEnvironment Env;
    TqoltLogger Logger;
};

TEST_F(LoggerFile, OpenStartsTheFileWithTheCreatedHeader) {
    ASSERT_TRUE(Logger.Open());
    EXPECT_TRUE(Logger.IsOpen());
    EXPECT_EQ(ReadFile(LogPath()), Header("Created-Time", Early));
    // The same header spelled out in full, so that a mistake in the Header helper cannot hide one
    // in the logger.
    EXPECT_EQ(ReadFile(LogPath()),
              "=============================================================\r\n"
              "\tZorvane log file\r\n"
              "\tSubject : Photo Pack\r\n"
              "\tCreated-Time: 24/06/15-13:40:00 000\r\n"
              "\tApplication: /opt/photopack/photopack\r\n"
              "\tModule: /opt/photopack/photopack\r\n"
              "\tPID: 420 (0x01A4) App ver: , Module ver: \r\n"
              "=============================================================\r\n");
    EXPECT_FALSE(Logger.Open()) << "a second open must not replace the file";
}

TEST_F(LoggerFile, HeaderNamesTheModuleWhenOneIsSet) {
    // Just the address matters: it serves as a non-null module handle, for which the fixed
    // environment names a library.
    static const int inModule = 0;
    Logger.SetModuleHandle(&inModule);
    ASSERT_TRUE(Logger.Open());
    EXPECT_EQ(ReadFile(LogPath()), Header("Created-Time", Early, "/opt/photopack/libqolt.so"));
}

TEST_F(LoggerFile, OpenAppendsToAnExistingFile) {
    test::WriteFile(LogPath(), "old line\r\n");
    ASSERT_TRUE(Logger.Open());
    Logger.LogWrite(1, "new", {});
    EXPECT_EQ(ReadFile(LogPath()),
              "old line\r\n" + Header("Created-Time", Early) + Line(Early, "new"));
}

TEST_F(LoggerFile, OpenFailsWhereTheFileCannotBeCreated) {
    // The parent directory does not exist. Open reports that by returning false, and a later
    // LogWrite drops its line instead of throwing.
    Logger.Config().LogFileName = (Dir.Path() / "missing" / "qolt.log").string();
    EXPECT_FALSE(Logger.Open());
    EXPECT_FALSE(Logger.IsOpen());
    EXPECT_NO_THROW(Logger.LogWrite(1, "nowhere", {}));
}

// The limit is tested before a line is written, and a file is rotated when it is larger than the
// limit, not when it is equal. A file can therefore end up longer than MaxFileSize by its last
// line and the footer.
TEST_F(LoggerFile, FileOfExactlyMaxSizeGrowsAndTheNextLineRotatesFirst) {
    ASSERT_TRUE(Logger.Open());
    Logger.LogWrite(1, "first", {});
    // Sets the limit to the present size, so "second" finds size equal to limit and is still
    // appended. That makes the file too large, and "third" rotates it first.
    Logger.Config().MaxFileSize = static_cast<uint32_t>(fs::file_size(LogPath()));
    Logger.LogWrite(1, "second", {});
    EXPECT_EQ(Names(Dir.Path()), std::set<std::string>{"qolt.log"});
    EXPECT_GT(fs::file_size(LogPath()), Logger.Config().MaxFileSize);

    GoLate();
    Logger.LogWrite(1, "third", {});
    EXPECT_EQ(Names(Dir.Path()), (std::set<std::string>{"qolt.log", "qolt_240615_134501123.log"}));
    // The old file takes the rotation's time into its name, 24/06/15-13:45:01 123 becoming
    // 240615_134501123, and its footer bears the same stamp as the new file's header.
    EXPECT_EQ(ReadFile(Dir.Path() / "qolt_240615_134501123.log"),
              Header("Created-Time", Early) + Line(Early, "first") + Line(Early, "second") +
                  Footer("Continue-Time", LateStamp));
    EXPECT_EQ(ReadFile(LogPath()), Header("Continued-Time", LateStamp) + Line(LateStamp, "third"));
}

TEST_F(LoggerFile, RotatedNameAlwaysEndsInLog) {
    struct Case {
        const char* name;
        const char* rotated;
    };
    // A name without an extension gains ".log", and another extension is replaced by it. The live
    // file keeps its configured name in both cases.
    const Case cases[] = {{"runlog", "runlog_240615_134501123.log"},
                          {"run.txt", "run_240615_134501123.log"}};
    for (const auto& c : cases) {
        // Each case needs its own directory, since all names in it are compared. The clock is
        // already late when the second case opens its file, which does not matter because contents
        // are not checked here.
        test::TempDir dir;
        TqoltLogger logger;
        logger.SetEnvironment(Env.Get());
        logger.Config().LogFileName = (dir.Path() / c.name).string();
        // With a limit of zero the header alone is too large, so the first line already causes a
        // rotation.
        logger.Config().MaxFileSize = 0;
        ASSERT_TRUE(logger.Open()) << c.name;
        GoLate();
        logger.LogWrite(1, "x", {});
        EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{c.name, c.rotated})) << c.name;
    }
}

// The old text is dropped instead of renamed, yet the new file still begins with "Continued-Time",
// as after any other rotation.
TEST_F(LoggerFile, DeleteOnRotateKeepsNoCopy) {
    Logger.Config().DeleteOnRotate = true;
    Logger.Config().MaxFileSize = 0;
    ASSERT_TRUE(Logger.Open());
    GoLate();
    Logger.LogWrite(1, "after", {});
    EXPECT_EQ(Names(Dir.Path()), std::set<std::string>{"qolt.log"});
    EXPECT_EQ(ReadFile(LogPath()), Header("Continued-Time", LateStamp) + Line(LateStamp, "after"));
}

TEST_F(LoggerFile, TwoRotationsInOneMillisecondKeepBothLogs) {
    Logger.Config().MaxFileSize = 0;
    ASSERT_TRUE(Logger.Open());
    GoLate();
    // The first call rotates the file made by Open. The second rotates the one that holds "one",
    // at the same clock value, so its name is already taken and gets "_1" rather than overwriting
    // the earlier log.
    Logger.LogWrite(1, "one", {});
    Logger.LogWrite(1, "two", {});
    EXPECT_EQ(Names(Dir.Path()), (std::set<std::string>{"qolt.log", "qolt_240615_134501123.log",
                                                        "qolt_240615_134501123_1.log"}));
    EXPECT_EQ(ReadFile(Dir.Path() / "qolt_240615_134501123.log"),
              Header("Created-Time", Early) + Footer("Continue-Time", LateStamp));
    EXPECT_EQ(ReadFile(Dir.Path() / "qolt_240615_134501123_1.log"),
              Header("Continued-Time", LateStamp) + Line(LateStamp, "one") +
                  Footer("Continue-Time", LateStamp));
    EXPECT_EQ(ReadFile(LogPath()), Header("Continued-Time", LateStamp) + Line(LateStamp, "two"));
}

TEST_F(LoggerFile, CloseEndsTheFileAndRestoresTheDefaults) {
    static const int inModule = 0;
    ASSERT_TRUE(Logger.Open());
    Logger.LogWrite(1, "only", {});
    // These values differ from the defaults, so the checks below can tell that Close has reset
    // them. The footer still shows "Photo Pack", so it has to be written before the subject is
    // reset.
    Logger.Config().LevelMask = 0xFF;
    Logger.Config().Outputs = 7;
    Logger.SetModuleHandle(&inModule);
    GoLate();
    Logger.Close();
    EXPECT_FALSE(Logger.IsOpen());
    EXPECT_EQ(Logger.GetModuleHandle(), nullptr);
    EXPECT_EQ(ReadFile(LogPath()),
              Header("Created-Time", Early) + Line(Early, "only") + Footer("End-Time", LateStamp));
    // A newly built configuration guards against the literals here and the real defaults drifting
    // apart.
    const TqoltLogCfg defaults;
    const TqoltLogCfg& cfg = Logger.Config();
    EXPECT_EQ(cfg.LevelMask, 7u);
    EXPECT_EQ(cfg.Outputs, 1u);
    EXPECT_EQ(cfg.MaxFileSize, 10000000u);
    EXPECT_FALSE(cfg.DeleteOnRotate);
    EXPECT_EQ(cfg.LogFileName, "qolt.log");
    EXPECT_EQ(cfg.Subject, "Tavik Platform Running Information");
    EXPECT_EQ(defaults.LogFileName, cfg.LogFileName);
}

TEST(LoggerClose, WithoutAFileWritesNothingButResetsTheLevelMask) {
    test::TempDir dir;
    const auto previous = fs::current_path();
    // The default log file name is relative, so a file created by mistake would land in this empty
    // directory and be found at the end. The inner block destroys the logger before the old
    // directory is restored, which covers its destructor too.
    fs::current_path(dir.Path());
    {
        TqoltLogger logger;
        logger.Config().LevelMask = 1;
        logger.Config().Subject = "changed";
        logger.Close();
        EXPECT_EQ(logger.Config().LevelMask, 7u);
        EXPECT_EQ(logger.Config().Subject, "Tavik Platform Running Information");
    }
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST_F(LoggerFile, DestructionEndsTheFile) {
    {
        // Uses its own logger, because the fixture's would be destroyed after the test body. The
        // clock is not moved, so header and footer carry the same stamp.
        TqoltLogger logger;
        logger.SetEnvironment(Env.Get());
        logger.Config().Subject = "Photo Pack";
        logger.Config().LogFileName = LogPath().string();
        ASSERT_TRUE(logger.Open());
    }
    EXPECT_EQ(ReadFile(LogPath()), Header("Created-Time", Early) + Footer("End-Time", Early));
}

TEST_F(LoggerFile, LogWriteFlushWritesAtLevelOne) {
    ASSERT_TRUE(Logger.Open());
    Logger.LogWriteFlush("code %d", {5});
    // Level 1 is not in mask 2, so the next call must return before formatting; "%d" with a text
    // argument would otherwise throw.
    Logger.Config().LevelMask = 2;
    Logger.LogWriteFlush("%d", {"skipped without formatting"});
    EXPECT_EQ(ReadFile(LogPath()), Header("Created-Time", Early) + Line(Early, "code 5"));
}

TEST_F(LoggerFile, FileOutputOffLeavesTheFileAlone) {
    ASSERT_TRUE(Logger.Open());
    // The file stays open but is no longer an output: the line goes to standard error, and the
    // file keeps nothing beyond its header.
    Logger.Config().Outputs = LogOutputDebugger;
    testing::internal::CaptureStderr();
    Logger.LogWrite(1, "elsewhere", {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), Line(Early, "elsewhere"));
    EXPECT_EQ(ReadFile(LogPath()), Header("Created-Time", Early));
}

// Its address lies inside the test program and serves as a module handle below.
void FunctionInThisProgram() {}

TEST(LoggerHeader, SystemPathsComeFromTheRunningProgram) {
    test::TempDir dir;
    const std::string program = ProgramFilePath();
    ASSERT_FALSE(program.empty());
    struct Case {
        const void* module;
        std::string expectModule;  // empty: look for libc instead
    };
    // No handle and an address within the program both give the program's path. The address of a
    // libc function must give the library's path, which varies between systems, so just "libc.so"
    // is looked for.
    const Case cases[] = {
        {nullptr, program},
        {reinterpret_cast<const void*>(&FunctionInThisProgram), program},
        {reinterpret_cast<const void*>(&gnu_get_libc_version), ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        TqoltLogger logger;
        // Numbered names give each case a fresh file. Open appends, so in a shared file the search
        // below would find the first case's module line again.
        logger.Config().LogFileName = (dir.Path() / ("h" + std::to_string(n++) + ".log")).string();
        logger.SetModuleHandle(c.module);
        ASSERT_TRUE(logger.Open());
        const std::string text = ReadFile(logger.Config().LogFileName);
        EXPECT_NE(text.find("\tApplication: " + program + "\r\n"), std::string::npos) << text;
        const size_t at = text.find("\tModule: ");
        ASSERT_NE(at, std::string::npos);
        // Cuts out the module line without its line end, so the program's path can be compared
        // exactly, not just found somewhere in the header.
        const std::string moduleLine = text.substr(at, text.find("\r\n", at) - at);
        if (c.expectModule.empty())
            EXPECT_NE(moduleLine.find("libc.so"), std::string::npos) << moduleLine;
        else
            EXPECT_EQ(moduleLine, "\tModule: " + c.expectModule);
        const std::string pidLine = FormatLogMessage(
            "\tPID: %d (0x%4.4x) App ver: , Module ver: \r\n", {getpid(), getpid()});
        EXPECT_NE(text.find(pidLine), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace qolt
