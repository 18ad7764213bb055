/*
 * Turns each accepted call into one line and passes it to the enabled outputs, handling the log
 * file's opening, rotation and closing on the way. LogWriteTo is the common path: LogWrite,
 * LogWriteFlush and RunLogError all end there. File work runs under FileGuard, and LogFile is -1
 * whenever no file is open, which the writers test first. Rotation happens inside a write, before
 * the new line goes out, and brackets the change of file with a footer and a header. The console
 * switches are shared by all loggers in the process.
 */
#include "qoltLogger.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "log/LogFile.h"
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

}  // namespace

TqoltLogger::TqoltLogger()
    : OwnedConfig(std::make_unique<TqoltLogCfg>()), Env(LogEnvironment::System()) {}

TqoltLogger::~TqoltLogger() {
    Close();
}

void TqoltLogger::SetEnvironment(LogEnvironment environment) {
    // Empty members are filled here because the writers call them without testing them.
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
    std::lock_guard lock(FileGuard);
    // Tested before the guard is given a name, so a second Open leaves the current file alone.
    if (LogFile >= 0) return false;
    FileGuard.Share(OwnedConfig->LogFileName);
    const int fd = OpenLogFile(OwnedConfig->LogFileName, false);
    if (fd < 0) return false;
    LogFile = fd;
    WriteHeader(true);
    return true;
}

bool TqoltLogger::IsOpen() const {
    return LogFile >= 0;
}

void TqoltLogger::LogWrite(int32_t level, std::string_view format, const LogArgs& args) {
    // All bits set, so the mask in LogWriteTo removes none of the configured outputs.
    LogWriteTo(~uint32_t{0}, level, format, args);
}

void TqoltLogger::LogWriteTo(uint32_t outputs, int32_t level, std::string_view format,
                             const LogArgs& args) {
    // A copy taken under the guard: Close may restore the defaults meanwhile.
    TqoltLogCfg cfg = [this] {
        std::lock_guard lock(FileGuard);
        return *OwnedConfig;
    }();
    // The caller can only narrow the choice: configured outputs 3 with outputs 2 leave 2, the
    // console.
    cfg.Outputs &= outputs;
    // With LevelMask 7, level 4 passes but level 8 gives 0 and is dropped; level 0 is dropped
    // under any mask.
    if (cfg.Outputs == 0 || (static_cast<uint32_t>(level) & cfg.LevelMask) == 0) return;

    // Formatted on its own and then passed as an argument, so the message never becomes part of
    // the line's own format string.
    const std::string message = FormatLogMessage(format, args);
    const std::string line =
        FormatLogMessage("[%s][%s][Px%4.4x][Tx%4.4x] %s\r\n",
                         {FormatLineStamp(Env.Now(), Env.TimeSeparator()), LogLevelName(level),
                          Env.ProcessId(), Env.ThreadId(), message});

    if (cfg.Outputs & LogOutputFile) {
        std::lock_guard lock(FileGuard);
        if (LogFile >= 0) {
            // The size is tested before the write, so a file may pass the limit by its last line;
            // one of exactly MaxFileSize bytes still takes another.
            if (CurrentFileSize() > cfg.MaxFileSize) Rotate();
            // Tested again because Rotate leaves LogFile at -1 when the new file cannot be opened;
            // the line then still goes to the other outputs.
            if (LogFile >= 0) WriteLogOnce(LogFile, line);
        }
    }
    if ((cfg.Outputs & LogOutputConsole) && IsConsoleBuild()) {
        if (const ConsoleLineSink sink = ConsoleSink)
            sink(line);
        else if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
                 std::fwrite("\r\n", 1, 2, stdout) != 2 || std::fflush(stdout) != 0)
            throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                    "run log console output");
    }
    if (cfg.Outputs & LogOutputDebugger) WriteToDebugger(line);
}

void TqoltLogger::LogWriteFlush(std::string_view format, const LogArgs& args) {
    LogWrite(LogLevelErr, format, args);
    Flush();
}

void TqoltLogger::Flush() {
    // Read once, so the test and the call use the same descriptor. No lock is taken here, as
    // WriteHeader and WriteFooter call this with FileGuard already held.
    const int fd = LogFile;
    if (fd >= 0) FlushLogFile(fd);
}

void TqoltLogger::Close() {
    ModuleHandle = nullptr;
    {
        std::lock_guard lock(FileGuard);
        if (LogFile >= 0) {
            WriteFooter(true);
            CloseLogFile(LogFile);
            LogFile = -1;
        }
        // Runs even when no file was open, so a name or mask set earlier must be set again before
        // the next Open.
        OwnedConfig->SetDefaults();
    }
}

std::string TqoltLogger::GetVersionString(const std::string&) {
    return {};
}

// Runs with FileGuard held.
void TqoltLogger::Rotate() {
    WriteFooter(false);
    CloseLogFile(LogFile);
    // Cleared before reopening, so a failure below leaves the logger without a file instead of
    // with a closed descriptor.
    LogFile = -1;

    const std::string& name = OwnedConfig->LogFileName;
    if (OwnedConfig->DeleteOnRotate) {
        RemoveLogFile(name);
    } else {
        // A name already taken (two rotations in one millisecond) gets a counter,
        // so the full log is kept rather than deleted.
        const LogTime at = Env.Now();
        // Starts as "name taken" so the loop runs at least once; success or any other error ends
        // it.
        int error = EEXIST;
        for (unsigned attempt = 0; attempt < MaxRotationAttempts && error == EEXIST; ++attempt)
            error = RenameNoReplace(name, RotatedLogName(name, at, attempt));
        // The name must be free for the new log, so when no rename worked the full log is given
        // up.
        if (error != 0) RemoveLogFile(name);
    }

    const int fd = OpenLogFile(name, true);
    // File output then stays off until Open is called again, which LogFile at -1 permits.
    if (fd < 0) return;
    LogFile = fd;
    WriteHeader(false);
}

void TqoltLogger::WriteHeader(bool created) {
    if (LogFile < 0) return;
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
    // Pushes the lines written so far to disk before the block is added; the block itself is not
    // flushed here.
    Flush();
    WriteLogOnce(LogFile, block);
}

void TqoltLogger::WriteFooter(bool ending) {
    if (LogFile < 0) return;
    const uint32_t pid = Env.ProcessId();
    std::string block(Rule);
    block +=
        FormatLogMessage(ending ? "\t%s End-Time: %s\r\n" : "\t%s Continue-Time: %s\r\n",
                         {OwnedConfig->Subject, FormatLineStamp(Env.Now(), Env.TimeSeparator())});
    block += FormatLogMessage("\tPID: %d (0x%4.4x)\r\n", {pid, pid});
    block += Rule;
    Flush();
    WriteLogOnce(LogFile, block);
}

// A size that cannot be read counts as all ones, so the file is rotated;
// sizes beyond 32 bits saturate rather than wrap.
uint32_t TqoltLogger::CurrentFileSize() const {
    const std::optional<uint64_t> size = LogFileSize(LogFile);
    if (!size) return UINT32_MAX;
    return *size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(*size);
}

TqoltLogger& RunLog() {
    // Built on the first call, so code in another file's start-up may use the logger before
    // StartUpRunLog is set.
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
