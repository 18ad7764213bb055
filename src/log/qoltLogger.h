#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "log/LogEnvironment.h"
#include "log/LogFileGuard.h"
#include "log/LogFormat.h"
#include "log/LogLevel.h"
#include "log/TqoltLogCfg.h"

namespace qolt {

// The leveled logger. Each accepted call becomes one line
// "[stamp][level][Pxpid][Txtid] message\r\n" sent to the enabled outputs in the
// order file, console, debugger (standard error). No file is open until Open.
class TqoltLogger {
  public:
    TqoltLogger();
    virtual ~TqoltLogger();
    TqoltLogger(const TqoltLogger&) = delete;
    TqoltLogger& operator=(const TqoltLogger&) = delete;

    TqoltLogCfg& Config() { return *OwnedConfig; }
    const TqoltLogCfg& Config() const { return *OwnedConfig; }

    // An address inside the module whose path the header reports; null (the
    // default, and after Close) stands for the program.
    void SetModuleHandle(const void* module) { ModuleHandle = module; }
    const void* GetModuleHandle() const { return ModuleHandle; }

    // Replaces the clock, identifiers and paths; empty members keep the system's.
    void SetEnvironment(LogEnvironment environment);

    // Opens Config().LogFileName for appending (created with mode 0600 when
    // missing) and starts it with a "Created-Time" header. False when a file is
    // already open or the file cannot be opened, and when the name's last
    // component is a link, or names something other than a regular file of this
    // user's. Rotation creates the new file by the same rules.
    bool Open();
    bool IsOpen() const;

    // Does nothing when Outputs is 0 or level is not in LevelMask; otherwise
    // formats the message (throwing LogFormatError before any output when it
    // does not fit) and emits the line. A file larger than MaxFileSize is
    // rotated first. A failed console write throws std::system_error.
    void LogWrite(int32_t level, std::string_view format, const LogArgs& args);
    // The same on the configured outputs that are also in outputs.
    void LogWriteTo(uint32_t outputs, int32_t level, std::string_view format, const LogArgs& args);
    // LogWrite at level 1, then Flush whether or not the line was accepted.
    void LogWriteFlush(std::string_view format, const LogArgs& args);
    // Forces the open file's data to disk; failures are not reported.
    void Flush();
    // Ends an open file with its "End-Time" footer, forgets the module and
    // restores the default configuration; the logger stays usable.
    void Close();

    // Version text of an executable file. ELF files carry no version resource,
    // so this is always empty.
    static std::string GetVersionString(const std::string& fileName);

  private:
    void Rotate();
    void WriteHeader(bool created);
    void WriteFooter(bool ending);
    uint32_t CurrentFileSize() const;

    std::unique_ptr<TqoltLogCfg> OwnedConfig;
    const void* ModuleHandle = nullptr;
    // Serialises the file channel: within this process on POSIX (two
    // processes must not log to one file there), across processes on Windows.
    LogFileGuard FileGuard;
    // Atomic because Flush and IsOpen read it without the guard.
    std::atomic<int> LogFile{-1};
    LogEnvironment Env;
};

// The process's logger, created during start-up before main runs and destroyed after it returns.
TqoltLogger& RunLog();

// One level-1 line on RunLog, then a flush.
void RunLogError(std::string_view format, const LogArgs& args);

// Console output happens only in a console build; the console companion sets this.
void SetConsoleBuild(bool consoleBuild);
bool IsConsoleBuild();

// When set, a console build hands each console line (ending "\r\n") to the sink
// instead of writing it and an empty line to standard output; the sink throws
// std::system_error when it cannot write. Null restores standard output.
using ConsoleLineSink = void (*)(std::string_view line);
void SetConsoleLineSink(ConsoleLineSink sink);

}  // namespace qolt
