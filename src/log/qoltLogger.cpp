#include "qoltLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "log/RotatedLogName.h"
#include "platform/RenameNoReplace.h"

namespace qolt {

namespace {

constexpr std::string_view Rule =
    "=============================================================\r\n";

// Rotated names taken within one millisecond get a counter; this bounds the search.
constexpr unsigned MaxRotationAttempts = 1000;

std::atomic<bool> ConsoleBuild{false};
std::atomic<ConsoleLineSink> ConsoleSink{nullptr};

// One write call, so that a line is never split between two appenders.
void WriteOnce(int fd, std::string_view bytes) {
    while (write(fd, bytes.data(), bytes.size()) < 0 && errno == EINTR) {
    }
}

// The log file, never through a link in its last component, never a FIFO or
// device, never another user's file; created 0600, as it names the photos.
// A file of ours that others could read is narrowed to 0600. Returns -1 when
// refused.
int OpenLogFile(const std::string& name, bool truncate) {
    // O_NONBLOCK: a FIFO planted under the name must not hold the open.
    const int fd = open(name.c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        fcntl(fd, F_SETFL, O_APPEND) != 0 || ((st.st_mode & 077) != 0 && fchmod(fd, 0600) != 0) ||
        (truncate && ftruncate(fd, 0) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TqoltLogger::TqoltLogger()
    : OwnedConfig(std::make_unique<TqoltLogCfg>()), Env(LogEnvironment::System()) {}

TqoltLogger::~TqoltLogger() {
    Close();
}

void TqoltLogger::SetEnvironment(LogEnvironment environment) {
    LogEnvironment system = LogEnvironment::System();
    if (!environment.Now) environment.Now = system.Now;
    if (!environment.ProcessId) environment.ProcessId = system.ProcessId;
    if (!environment.ThreadId) environment.ThreadId = system.ThreadId;
    if (!environment.TimeSeparator) environment.TimeSeparator = system.TimeSeparator;
    if (!environment.ApplicationPath) environment.ApplicationPath = system.ApplicationPath;
    if (!environment.ModulePath) environment.ModulePath = system.ModulePath;
    Env = std::move(environment);
}

bool TqoltLogger::Open() {
    std::lock_guard lock(Guard);
    if (LogFile.IsOpen()) return false;
    LogFile = OwnedFd(OpenLogFile(OwnedConfig->LogFileName, false));
    if (!LogFile.IsOpen()) return false;
    WriteHeader(true);
    return true;
}

bool TqoltLogger::IsOpen() const {
    std::lock_guard lock(Guard);
    return LogFile.IsOpen();
}

void TqoltLogger::LogWrite(int32_t level, std::string_view format, const LogArgs& args) {
    std::lock_guard lock(Guard);
    const TqoltLogCfg& cfg = *OwnedConfig;
    if (cfg.Outputs == 0 || (static_cast<uint32_t>(level) & cfg.LevelMask) == 0) return;

    const std::string message = FormatLogMessage(format, args);
    const std::string line =
        FormatLogMessage("[%s][%s][Px%4.4x][Tx%4.4x] %s\r\n",
                         {FormatLineStamp(Env.Now(), Env.TimeSeparator()), LogLevelName(level),
                          Env.ProcessId(), Env.ThreadId(), message});

    if ((cfg.Outputs & LogOutputFile) && LogFile.IsOpen()) {
        if (CurrentFileSize() > cfg.MaxFileSize) Rotate();
        if (LogFile.IsOpen()) WriteOnce(LogFile.Get(), line);
    }
    if ((cfg.Outputs & LogOutputConsole) && IsConsoleBuild()) {
        if (const ConsoleLineSink sink = ConsoleSink)
            sink(line);
        else if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
                 std::fwrite("\r\n", 1, 2, stdout) != 2 || std::fflush(stdout) != 0)
            throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                    "run log console output");
    }
    if (cfg.Outputs & LogOutputDebugger) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

void TqoltLogger::LogWriteFlush(std::string_view format, const LogArgs& args) {
    LogWrite(LogLevelErr, format, args);
    Flush();
}

void TqoltLogger::Flush() {
    std::lock_guard lock(Guard);
    SyncFile();
}

void TqoltLogger::Close() {
    std::lock_guard lock(Guard);
    ModuleHandle = nullptr;
    if (LogFile.IsOpen()) {
        WriteFooter(true);
        // What was written is in the file; a close error has nothing to add.
        static_cast<void>(LogFile.Close());
    }
    OwnedConfig->SetDefaults();
}

void TqoltLogger::SyncFile() {
    if (LogFile.IsOpen()) fsync(LogFile.Get());
}

std::string TqoltLogger::GetVersionString(const std::string&) {
    return {};
}

void TqoltLogger::Rotate() {
    WriteFooter(false);
    static_cast<void>(LogFile.Close());  // as in Close

    const std::string& name = OwnedConfig->LogFileName;
    if (OwnedConfig->DeleteOnRotate) {
        unlink(name.c_str());
    } else {
        // A name already taken (two rotations in one millisecond) gets a counter,
        // so the full log is kept rather than deleted.
        const LogTime at = Env.Now();
        int error = EEXIST;
        for (unsigned attempt = 0; attempt < MaxRotationAttempts && error == EEXIST; ++attempt)
            error = RenameNoReplace(name, RotatedLogName(name, at, attempt));
        if (error != 0) unlink(name.c_str());
    }

    LogFile = OwnedFd(OpenLogFile(name, true));
    WriteHeader(false);
}

void TqoltLogger::WriteHeader(bool created) {
    if (!LogFile.IsOpen()) return;
    const std::string application = Env.ApplicationPath();
    const std::string module = ModuleHandle ? Env.ModulePath(ModuleHandle) : application;
    const uint32_t pid = Env.ProcessId();

    std::string block(Rule);
    block += "\tZorvane log file\r\n";
    block += "\tSubject : " + OwnedConfig->Subject + "\r\n";
    block += FormatLogMessage(created ? "\tCreated-Time: %s\r\n" : "\tContinued-Time: %s\r\n",
                              {FormatLineStamp(Env.Now(), Env.TimeSeparator())});
    block += FormatLogMessage("\tApplication: %s\r\n", {application});
    block += FormatLogMessage("\tModule: %s\r\n", {module});
    block += FormatLogMessage("\tPID: %d (0x%4.4x) App ver: %s, Module ver: %s\r\n",
                              {pid, pid, GetVersionString(application), GetVersionString(module)});
    block += Rule;
    SyncFile();
    WriteOnce(LogFile.Get(), block);
}

void TqoltLogger::WriteFooter(bool ending) {
    if (!LogFile.IsOpen()) return;
    const uint32_t pid = Env.ProcessId();
    std::string block(Rule);
    block +=
        FormatLogMessage(ending ? "\t%s End-Time: %s\r\n" : "\t%s Continue-Time: %s\r\n",
                         {OwnedConfig->Subject, FormatLineStamp(Env.Now(), Env.TimeSeparator())});
    block += FormatLogMessage("\tPID: %d (0x%4.4x)\r\n", {pid, pid});
    block += Rule;
    SyncFile();
    WriteOnce(LogFile.Get(), block);
}

// A size that cannot be read counts as all ones, so the file is rotated;
// sizes beyond 32 bits saturate rather than wrap.
uint32_t TqoltLogger::CurrentFileSize() const {
    struct stat st {};
    if (fstat(LogFile.Get(), &st) != 0 || st.st_size < 0) return UINT32_MAX;
    const auto size = static_cast<unsigned long long>(st.st_size);
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

TqoltLogger& RunLog() {
    static TqoltLogger instance;
    return instance;
}

namespace {
// Creates the logger during start-up, so it outlives everything main makes.
[[maybe_unused]] const TqoltLogger& StartUpRunLog = RunLog();
}  // namespace

void RunLogError(std::string_view format, const LogArgs& args) {
    RunLog().LogWriteFlush(format, args);
}

void SetConsoleBuild(bool consoleBuild) {
    ConsoleBuild = consoleBuild;
}
bool IsConsoleBuild() {
    return ConsoleBuild;
}

void SetConsoleLineSink(ConsoleLineSink sink) {
    ConsoleSink = sink;
}

}  // namespace qolt
