// The run log's Windows services: MoveFileExW without replace, the file
// through CreateFileW, the system's clock, ids and time separator, and the
// named kernel mutex that FileGuard shares with other processes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "WinTempDir.h"
#include "log/LogFileGuard_win.h"
#include "log/RotatedLogName.h"
#include "log/qoltLogger.h"
#include "platform/RenameNoReplace.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

using test::WinTempDir;
using test::WriteWinFile;

// Sharing read, write and delete lets this open a log that the logger still holds open. A failed
// open yields a marker text, so a comparison fails visibly instead of looking like an empty file.
std::string ReadAll(const std::string& path) {
    const HANDLE file = CreateFileW(ToWide(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    CloseHandle(file);
    return bytes;
}

// Sorted, so that results can be compared with a literal list whatever order the system lists the
// folder in.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names = test::WinListedNames(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// Moves on by one character after each match, so overlapping matches count too: "aa" occurs twice
// in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(WindowsLog, RenameNoReplaceMovesToAFreeNameAndRefusesATakenOne) {
    WinTempDir dir("改名");
    WriteWinFile(dir / "运行日志.log", "old");
    EXPECT_EQ(RenameNoReplace(dir / "运行日志.log", dir / "运行日志_1.log"), 0);
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"运行日志_1.log"});

    WriteWinFile(dir / "新.log", "new");
    // A taken name gives EEXIST and leaves both files as they were, which the two reads below
    // confirm.
    EXPECT_EQ(RenameNoReplace(dir / "新.log", dir / "运行日志_1.log"), EEXIST);
    EXPECT_EQ(ReadAll(dir / "新.log"), "new");
    EXPECT_EQ(ReadAll(dir / "运行日志_1.log"), "old");

    // An absent source must give an error other than EEXIST, so that a caller can tell it from a
    // taken target name.
    const int missing = RenameNoReplace(dir / "无.log", dir / "别处.log");
    EXPECT_NE(missing, 0);
    EXPECT_NE(missing, EEXIST);
}

TEST(WindowsLog, RotatedNameDropsOnlyTheFileNamesExtensionAtBackslashesAndDrives) {
    const LogTime t{2024, 6, 15, 13, 45, 1, 123};
    // Backslashes and the colon of a drive end the folder part. The dots in my.dir and share.d
    // therefore stay, while D:run.txt loses its .txt.
    const char* const cases[][2] = {
        {"C:\\日志\\qolt.log", "C:\\日志\\qolt_240615_134501123.log"},
        {"C:\\my.dir\\run", "C:\\my.dir\\run_240615_134501123.log"},
        {"D:run.txt", "D:run_240615_134501123.log"},
        {"\\\\server\\share.d\\run", "\\\\server\\share.d\\run_240615_134501123.log"},
    };
    for (const auto& c : cases) EXPECT_EQ(RotatedLogName(c[0], t, 0), c[1]) << c[0];
}

// Uses the logger with the real system environment. Dir is declared before Logger and so is
// destroyed after it.
class WindowsLogger : public testing::Test {
  protected:
    WindowsLogger() : Dir("日志") {
        Logger.Config().Subject = "照片打包";
        Logger.Config().LogFileName = Dir / "运行日志.log";
    }
    WinTempDir Dir;
    TqoltLogger Logger;
};

TEST_F(WindowsLogger, WritesLinesWithTheSystemsIdsAndAppendsOnReopen) {
    ASSERT_TRUE(Logger.Open());
    Logger.LogWrite(LogLevelErr, "%s 不合格", {"张三.jpg"});
    Logger.Close();
    // The settings are given again after Close, not counted on to outlast it.
    Logger.Config().Subject = "照片打包";
    Logger.Config().LogFileName = Dir / "运行日志.log";
    ASSERT_TRUE(Logger.Open());
    Logger.LogWrite(LogLevelErr, "第二次", {});
    Logger.Close();

    const std::string text = ReadAll(Dir / "运行日志.log");
    // Each Open writes a heading and each Close an ending. Two of both show that the second
    // session was appended to the first.
    EXPECT_EQ(Count(text, "Created-Time"), 2u);
    EXPECT_EQ(Count(text, "End-Time"), 2u);
    EXPECT_NE(text.find("] 张三.jpg 不合格\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] 第二次\r\n"), std::string::npos) << text;
    char ids[64];
    // The ids are padded to four upper-case hexadecimal digits, and a larger id simply prints
    // more. Both lines are written from this thread, so the same text must occur twice.
    std::snprintf(ids, sizeof ids, "[Px%4.4X][Tx%4.4X]",
                  static_cast<unsigned>(GetCurrentProcessId()),
                  static_cast<unsigned>(GetCurrentThreadId()));
    EXPECT_EQ(Count(text, ids), 2u) << ids << "\n" << text;
    wchar_t program[MAX_PATH];
    // A null module means the running executable. The returned length bounds the string_view used
    // below.
    const DWORD n = GetModuleFileNameW(nullptr, program, MAX_PATH);
    EXPECT_NE(text.find("\tApplication: " + FromWide(std::wstring_view(program, n)) + "\r\n"),
              std::string::npos)
        << text;
}

TEST_F(WindowsLogger, RotationKeepsTheFullLogUnderAFreshName) {
    // Small enough that the heading and twelve lines do not fit in one file, so at least one
    // rotation takes place.
    Logger.Config().MaxFileSize = 600;
    ASSERT_TRUE(Logger.Open());
    for (int i = 0; i < 12; ++i) Logger.LogWrite(LogLevelErr, "照片 %d", {i});
    Logger.Close();
    const std::vector<std::string> names = NamesIn(Dir.Path());
    ASSERT_GE(names.size(), 2u);
    // The files are joined in name order, not in order of time, so the checks below count lines
    // and do not rely on their sequence.
    std::string all;
    for (const std::string& name : names) {
        EXPECT_EQ(name.substr(name.size() - 4), ".log") << name;
        all += ReadAll(Dir / name);
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Count(all, "] 照片 " + std::to_string(i) + "\r\n"), 1u) << i << "\n" << all;
    EXPECT_GE(Count(all, "Continued-Time"), 1u);
}

TEST_F(WindowsLogger, RefusesAFolderInTheFilesPlace) {
    // A folder already has the log's name, and Open must report this by returning false.
    ASSERT_TRUE(CreateDirectoryW(ToWide(Dir / "运行日志.log").c_str(), nullptr));
    EXPECT_FALSE(Logger.Open());
}

TEST(WindowsLogEnvironment, ClockIdsAndTimeSeparatorAreTheSystems) {
    const LogEnvironment env = LogEnvironment::System();
    EXPECT_EQ(env.ProcessId(), GetCurrentProcessId());
    EXPECT_EQ(env.ThreadId(), GetCurrentThreadId());
    uint32_t other = 0;
    // This thread is still running while the other one asks, so the system cannot give both the
    // same id.
    std::thread([&] { other = env.ThreadId(); }).join();
    EXPECT_NE(other, env.ThreadId());

    wchar_t separator[8] = {};
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, separator, 8), 0);
    // Only a separator of one ASCII character is used as it is; a longer or non-ASCII one falls
    // back to a colon. A locale with "." therefore expects '.'.
    const char expected =
        separator[1] == 0 && separator[0] < 0x7F ? static_cast<char>(separator[0]) : ':';
    EXPECT_EQ(env.TimeSeparator(), expected);

    // The system clock is read before and after, so a change of hour, day or year between the
    // calls does not fail the test.
    SYSTEMTIME before;
    GetLocalTime(&before);
    const LogTime now = env.Now();
    SYSTEMTIME after;
    GetLocalTime(&after);
    EXPECT_TRUE(now.Year == before.wYear || now.Year == after.wYear);
    EXPECT_TRUE(now.Day == before.wDay || now.Day == after.wDay);
    EXPECT_TRUE(now.Hour == before.wHour || now.Hour == after.wHour);
    EXPECT_GE(now.Millisecond, 0);
    EXPECT_LE(now.Millisecond, 999);
}

TEST(WindowsLogGuard, TheMutexNameIgnoresHowThePathIsSpelt) {
    WinTempDir dir("互斥");
    const std::string path = dir / "Run.log";
    std::string other = path;
    // Swaps backslashes for slashes and raises ASCII letters only. The UTF-8 bytes of the Chinese
    // folder name stay intact, so both spellings still name the same file.
    std::transform(other.begin(), other.end(), other.begin(),
                   [](char c) { return c == '\\' ? '/' : (c >= 'a' && c <= 'z' ? c - 32 : c); });
    EXPECT_EQ(LogFileMutexName(path), LogFileMutexName(other));
    EXPECT_NE(LogFileMutexName(path), LogFileMutexName(dir / "Other.log"));
    EXPECT_EQ(LogFileMutexName(path).rfind(L"Local\\photopack-log-", 0), 0u);
}

// Another process holding the log's mutex stops this one's writes until it lets go.
TEST(WindowsLogGuard, AWriterWaitsWhileTheNamedMutexIsHeldElsewhere) {
    WinTempDir dir("共享");
    const std::string path = dir / "共享.log";
    const std::wstring name = LogFileMutexName(path);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()), nullptr);  // nobody logs there yet

    TqoltLogger logger;
    logger.Config().LogFileName = path;
    ASSERT_TRUE(logger.Open());
    // Opening the logger has created the mutex, so it can now be opened by name. SYNCHRONIZE is
    // needed to wait for it and MUTEX_MODIFY_STATE to release it.
    const HANDLE elsewhere = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
    ASSERT_NE(elsewhere, nullptr);

    std::atomic<bool> taken{false};
    std::atomic<bool> written{false};
    std::atomic<bool> release{false};
    // A thread of its own stands in for the other process: mutex owners are threads.
    std::thread other([&] {
        ASSERT_EQ(WaitForSingleObject(elsewhere, INFINITE), WAIT_OBJECT_0);
        taken = true;
        while (!release) Sleep(1);
        // Windows lets only the owning thread release a mutex, so this must happen on the thread
        // that waited for it.
        ReleaseMutex(elsewhere);
    });
    while (!taken) Sleep(1);
    // Started only once the mutex is known to be taken, so the write cannot slip in ahead of it.
    std::thread writer([&] {
        logger.LogWrite(LogLevelErr, "等待之后", {});
        written = true;
    });
    // Gives the writer ample time to finish if nothing held it back. After that, both the flag and
    // the file must show that the line is not yet written.
    Sleep(200);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadAll(path).find("等待之后"), std::string::npos);
    release = true;
    // Once the mutex is released the writer can go on, so both joins return and the line must be
    // in the file after Close.
    other.join();
    writer.join();
    EXPECT_TRUE(written);
    logger.Close();
    EXPECT_NE(ReadAll(path).find("] 等待之后\r\n"), std::string::npos);
    CloseHandle(elsewhere);
}

}  // namespace
}  // namespace qolt
