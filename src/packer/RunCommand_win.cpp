// RunCommand on Windows: CreateProcessW with one inheritable pipe for
// standard output and error, given through PROC_THREAD_ATTRIBUTE_HANDLE_LIST
// with the standard input (a pipe holding the secrets or options.Input, else
// NUL), so that nothing else is inherited; no console window; the working
// directory the parent of the Windows directory; and a job object that ends
// the child and everything it started on a time-out, a cancel or our return.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "CommandLineQuoting_win.h"
#include "ProcessStartRetry_win.h"
#include "RunCommand.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

using Clock = std::chrono::steady_clock;

// How often the run looks at the pipe, the cancel flag and the clock.
constexpr DWORD PollMs = 10;
// What a killed child reports, as a shell shows SIGKILL and SIGTERM on POSIX.
constexpr UINT TimedOutCode = 137;
constexpr UINT CancelledCode = 143;

class Handle {
  public:
    explicit Handle(HANDLE h = nullptr) : H(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return H; }
    HANDLE* Out() { return &H; }
    bool Close() {
        const bool ok = !H || CloseHandle(H);
        H = nullptr;
        return ok;
    }

  private:
    HANDLE H;
};

std::wstring WorkingDirectory() {
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    std::wstring dir(windows, n < MAX_PATH ? n : 0);
    const size_t cut = dir.find_last_of(L'\\');
    if (cut == std::wstring::npos) return L"C:\\";
    dir.resize(cut + 1);  // "C:\Windows" -> "C:\"
    return dir;
}

// This process's environment block less the withheld names (which Windows
// compares without regard to case).
std::vector<wchar_t> ChildEnvironment(const std::vector<std::string>& withheld,
                                      const std::vector<std::string>& added) {
    std::vector<std::wstring> names;
    for (const std::string& name : withheld) {
        std::wstring wide = ToWide(name);
        CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
        names.push_back(wide);
    }
    for (const std::string& entry : added) {
        std::wstring wide = ToWide(entry.substr(0, entry.find('=')));
        CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
        names.push_back(wide);
    }
    std::vector<wchar_t> block;
    wchar_t* const strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; entry && *entry; entry += wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        // "=C:=C:\dir" entries keep their leading "=".
        std::wstring name(text.substr(0, text.find(L'=', 1)));
        CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        block.insert(block.end(), text.begin(), text.end());
        block.push_back(L'\0');
    }
    if (strings) FreeEnvironmentStringsW(strings);
    for (const std::string& entry : added) {
        const std::wstring wide = ToWide(entry);
        block.insert(block.end(), wide.begin(), wide.end());
        block.push_back(L'\0');
    }
    if (block.empty()) block.push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

bool InheritableOnly(HANDLE h) {
    return SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) != 0;
}

// A pipe already holding all of input, its write end closed; the read end is
// handed back, inheritable.
bool InputPipe(const std::string& input, Handle& readEnd) {
    constexpr size_t MaxInput = 1 << 20;
    if (input.size() > MaxInput) return false;
    Handle writer;
    if (!CreatePipe(readEnd.Out(), writer.Out(), nullptr,
                    static_cast<DWORD>(std::max<size_t>(input.size(), 4096))))
        return false;
    DWORD written = 0;
    if (!input.empty() && (!WriteFile(writer.Get(), input.data(), static_cast<DWORD>(input.size()),
                                      &written, nullptr) ||
                           written != input.size()))
        return false;
    return InheritableOnly(readEnd.Get());
}

}  // namespace

bool RunCommand(const ProcessCommand& command, int showWindow, std::string& output,
                int32_t& exitCode, std::optional<std::chrono::milliseconds> timeout) {
    RunOptions options;
    options.Timeout = timeout;
    return RunCommand(command, showWindow, output, exitCode, options);
}

bool RunCommand(const ProcessCommand& command, int showWindow, std::string& output,
                int32_t& exitCode, const RunOptions& options, RunEnd* end) {
    if (end) *end = RunEnd::NotStarted;
    const std::vector<std::string> args =
        options.SecretsOnCommandLine ? command.ArgvWithSecrets() : command.Argv();
    std::vector<std::wstring> wide;
    for (const std::string& arg : args) {
        if (arg.find('\0') != std::string::npos) return false;
        wide.push_back(ToWide(arg));
    }
    // Resolved here because the child starts in another directory.
    const std::wstring program = WidePath(command.Program());
    std::wstring path(32768, L'\0');
    const DWORD length =
        GetFullPathNameW(program.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
    if (length == 0 || length >= path.size()) return false;
    path.resize(length);
    std::wstring line = JoinCommandLine(wide);

    std::optional<std::string> input = options.Input;
    if (!input && !options.SecretsOnCommandLine && command.HasSecrets())
        input = command.SecretInput();

    Handle readEnd, writeEnd;
    if (!CreatePipe(readEnd.Out(), writeEnd.Out(), nullptr, 64 * 1024) ||
        !InheritableOnly(writeEnd.Get()))
        return false;
    Handle inputEnd;
    if (input) {
        if (!InputPipe(*input, inputEnd)) return false;
    } else {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        *inputEnd.Out() = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherit, OPEN_EXISTING, 0, nullptr);
        if (inputEnd.Get() == INVALID_HANDLE_VALUE) *inputEnd.Out() = nullptr;
        if (!inputEnd.Get()) return false;
    }

    HANDLE inherited[] = {writeEnd.Get(), inputEnd.Get()};
    SIZE_T listSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<unsigned char> listBuffer(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &listSize)) return false;
    struct ListGuard {
        LPPROC_THREAD_ATTRIBUTE_LIST L;
        ~ListGuard() { DeleteProcThreadAttributeList(L); }
    } listGuard{list};
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr))
        return false;

    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    start.StartupInfo.wShowWindow = static_cast<WORD>(showWindow);
    start.StartupInfo.hStdInput = inputEnd.Get();
    start.StartupInfo.hStdOutput = writeEnd.Get();
    start.StartupInfo.hStdError = writeEnd.Get();
    start.lpAttributeList = list;

    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job.Get()) return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits))
        return false;

    std::vector<wchar_t> environment = ChildEnvironment(options.Withheld, options.Added);
    const std::wstring directory = WorkingDirectory();
    PROCESS_INFORMATION started{};
    // Suspended until it is in the job, so nothing it starts can escape it.
    const auto startOnce = [&] {
        return CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE,
                              EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW |
                                  CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                              environment.data(), directory.c_str(), &start.StartupInfo,
                              &started) != 0;
    };
    if (!StartWithRetries(startOnce, command.Program(), options.Cancel)) return false;
    Handle process(started.hProcess);
    Handle thread(started.hThread);
    if (!AssignProcessToJobObject(job.Get(), process.Get())) {
        TerminateProcess(process.Get(), TimedOutCode);
        WaitForSingleObject(process.Get(), INFINITE);
        return false;
    }
    ResumeThread(thread.Get());
    thread.Close();
    // Only the child's copies may keep the pipes open, so the read sees the output's end.
    writeEnd.Close();
    inputEnd.Close();

    std::optional<Clock::time_point> deadline;
    if (options.Timeout) {
        const std::chrono::milliseconds century = std::chrono::hours(24 * 365 * 100);
        deadline = Clock::now() + std::min(*options.Timeout, century);
    }
    RunEnd stopped = RunEnd::Exited;
    output.clear();
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        if (stopped == RunEnd::Exited) {
            if (options.Cancel && options.Cancel->IsRequested()) {
                stopped = RunEnd::Cancelled;
                TerminateJobObject(job.Get(), CancelledCode);
            } else if (deadline && Clock::now() >= *deadline) {
                stopped = RunEnd::TimedOut;
                TerminateJobObject(job.Get(), TimedOutCode);
            }
        }
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd.Get(), nullptr, 0, nullptr, &available, nullptr)) break;
        if (available == 0) {
            Sleep(PollMs);
            continue;
        }
        DWORD got = 0;
        const DWORD want = std::min<DWORD>(available, static_cast<DWORD>(buffer.size()));
        if (!ReadFile(readEnd.Get(), buffer.data(), want, &got, nullptr) || got == 0) break;
        output.append(buffer.data(), got);
        if (options.OnOutput) options.OnOutput(std::string_view(buffer.data(), got));
    }
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD code = 0;
    const bool haveCode = GetExitCodeProcess(process.Get(), &code) != 0;
    const bool closed = readEnd.Close();
    // Whatever the child left running goes with the job.
    job.Close();
    if (!haveCode) return false;
    exitCode = static_cast<int32_t>(code);
    if (stopped != RunEnd::Exited) {
        if (end) *end = stopped;
        return false;
    }
    // Exception codes (0xC0000005 ...) are Windows' counterpart of a fatal signal.
    if (code > 255) {
        if (end) *end = RunEnd::Signalled;
        return false;
    }
    if (end) *end = RunEnd::Exited;
    return closed;
}

}  // namespace qolt
