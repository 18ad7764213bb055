// RunProgram on Windows: CreateProcessW with the arguments quoted as the C
// runtime reads them back, a pipe per output stream (or one for both), the input
// through a pipe fed by a thread, and a job that ends the program at the limit.
#include <windows.h>

#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "ProcessRun.h"
#include "packer/CommandLineQuoting_win.h"
#include "platform/WidePath_win.h"

namespace qolt::test {

namespace {

struct OwnedHandle {
    HANDLE H = nullptr;
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE h) : H(h) {}
    ~OwnedHandle() { Close(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    // Resetting the handle makes a second call harmless, so a handle can be closed early and the
    // destructor still run.
    void Close() {
        if (H && H != INVALID_HANDLE_VALUE) CloseHandle(H);
        H = nullptr;
    }
};

std::wstring Upper(std::wstring text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Our environment with the request's changes; names compared without case, as Windows does.
std::vector<wchar_t> Environment(const std::map<std::string, std::optional<std::string>>& env) {
    // The upper-case key makes "Path" and "PATH" one entry, while the stored text keeps its own
    // spelling. The map also yields the entries sorted by name.
    std::map<std::wstring, std::wstring> entries;  // upper-case name -> "Name=value"
    wchar_t* const strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; entry && *entry; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        // The search starts at 1 because Windows keeps entries whose name begins with "=", such as
        // "=C:=C:\dir"; from 0 the name would come out empty.
        entries[Upper(text.substr(0, text.find(L'=', 1)))] = text;
    }
    if (strings) FreeEnvironmentStringsW(strings);
    for (const auto& [name, value] : env) {
        const std::wstring wide = ToWide(name);
        if (value)
            entries[Upper(wide)] = wide + L"=" + ToWide(*value);
        else
            entries.erase(Upper(wide));
    }
    std::vector<wchar_t> block;
    for (const auto& [key, text] : entries) {
        block.insert(block.end(), text.begin(), text.end());
        block.push_back(L'\0');
    }
    // The block ends with an extra null after the last entry's own, so an empty one still needs
    // two.
    if (block.empty()) block.push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

void Pipe(OwnedHandle& readEnd, OwnedHandle& writeEnd, bool childReads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&readEnd.H, &writeEnd.H, &inherit, 0))
        throw std::runtime_error("CreatePipe failed");
    // Both ends are created inheritable, and ours is then withdrawn. If the child inherited the
    // write end of its own input, it would hold that pipe open and not see the end of it.
    SetHandleInformation(childReads ? writeEnd.H : readEnd.H, HANDLE_FLAG_INHERIT, 0);
}

std::string Drain(HANDLE from) {
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    // The read fails once the last write end is closed, which is the normal way out of the loop.
    while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

}  // namespace

// For example "a\r\nb\nc" becomes "a\nb<bare LF>\nc". A CR with no LF after it is kept.
std::string WithLineFeeds(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += "<bare LF>";
        out += text[i];
    }
    return out;
}

ProgramRun RunProgram(const RunSpec& request) {
    if (request.OnTerminal || request.OwnProcessGroup)
        throw std::logic_error("no pseudo terminal or process group on Windows");
    std::vector<std::wstring> arguments;
    for (const std::string& argument : request.Argv) arguments.push_back(ToWide(argument));
    // Not const, because CreateProcessW may write into the command line it is given.
    std::wstring line = JoinCommandLine(arguments);

    OwnedHandle outRead, outWrite, errRead, errWrite, inRead, inWrite;
    Pipe(outRead, outWrite, false);
    if (!request.MergeOutput) Pipe(errRead, errWrite, false);
    if (request.Input) {
        Pipe(inRead, inWrite, true);
    } else {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        // The NUL device gives end of file at once, and its handle must be inheritable to serve as
        // the child's standard input.
        inRead.H = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
    }

    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = inRead.H;
    start.hStdOutput = outWrite.H;
    start.hStdError = request.MergeOutput ? outWrite.H : errWrite.H;

    OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Closing the job's handle ends whatever still runs in it, also when this function leaves by
    // an exception.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.H, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    std::vector<wchar_t> environment = Environment(request.Env);
    const std::wstring directory = ToWide(request.WorkingDir);
    PROCESS_INFORMATION started{};
    // A program copied a moment ago can be refused for a while (wine under load, a
    // scanner on Windows): try again for a bounded time, as the product does for its tools.
    const ULONGLONG until = GetTickCount64() + 10000;
    // The child starts suspended so that it joins the job before its first instruction; processes
    // it starts later then belong to the job as well.
    while (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, environment.data(),
                           directory.empty() ? nullptr : directory.c_str(), &start, &started)) {
        const DWORD error = GetLastError();
        // These errors will not pass by waiting, so they are reported at once; others are retried
        // every 100 ms for up to 10 seconds.
        const bool lasting = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                             error == ERROR_BAD_EXE_FORMAT || error == ERROR_DIRECTORY;
        if (lasting || GetTickCount64() >= until)
            throw std::runtime_error("cannot start " + request.Argv.front() + " (error " +
                                     std::to_string(error) + ")");
        Sleep(100);
    }
    OwnedHandle process(started.hProcess);
    OwnedHandle thread(started.hThread);
    AssignProcessToJobObject(job.H, process.H);
    ResumeThread(thread.H);
    thread.Close();
    // Our copies of the child's ends must go now: an open write end would keep Drain waiting after
    // the child has exited, and an open read end would let the input thread block on a child that
    // is gone.
    outWrite.Close();
    errWrite.Close();
    inRead.Close();

    std::thread feed;
    if (request.Input) {
        // Input larger than the pipe's buffer blocks until the child reads, and the child may
        // itself be waiting for its output to be read, so writing needs its own thread.
        feed = std::thread([&] {
            DWORD written = 0;
            if (!request.Input->empty())
                ::WriteFile(inWrite.H, request.Input->data(),
                            static_cast<DWORD>(request.Input->size()), &written, nullptr);
            // Closing the write end is what tells the child that its input is over.
            inWrite.Close();
        });
    }
    ProgramRun run;
    std::thread errors;
    // The two pipes are drained at the same time, since a child blocked on a full error pipe would
    // not finish its output.
    if (!request.MergeOutput) errors = std::thread([&] { run.Err = Drain(errRead.H); });
    std::thread watch([&] {
        const DWORD limit = static_cast<DWORD>(
            std::chrono::duration_cast<std::chrono::milliseconds>(request.Limit).count());
        if (WaitForSingleObject(process.H, limit) == WAIT_TIMEOUT) {
            run.TimedOut = true;
            // 137 matches the status that a kill at the limit gives on POSIX, 128 + 9; Signal
            // stays 0 here.
            TerminateJobObject(job.H, 137);
        }
    });
    run.Out = Drain(outRead.H);
    // The threads write into run and use local handles, so all of them are joined before the
    // result is returned.
    watch.join();
    if (errors.joinable()) errors.join();
    if (feed.joinable()) feed.join();
    DWORD code = 0;
    GetExitCodeProcess(process.H, &code);
    run.Status = static_cast<int>(code);
    return run;
}

}  // namespace qolt::test
