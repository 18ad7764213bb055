#include "RunCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

#include "platform/CrashDumps.h"
#include "platform/OwnedFd.h"

extern char** environ;

namespace qolt {

namespace {

using Clock = std::chrono::steady_clock;

bool WaitFor(pid_t pid, int& status) {
    for (;;) {
        if (waitpid(pid, &status, 0) == pid) return true;
        if (errno != EINTR) return false;
    }
}

// How often a run with a cancel flag looks at it.
constexpr std::chrono::milliseconds CancelPoll{50};
// After SIGKILL the group is gone at once; a process that left it may still hold
// the output pipe, and is not waited for beyond this.
constexpr std::chrono::milliseconds AfterKill{2000};

constexpr Clock::time_point Never = Clock::time_point::max();

int MillisecondsUntil(Clock::time_point at, Clock::time_point now) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - now).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// One started child and its process group: the cancel, the time-out and the
// escalation from SIGTERM to SIGKILL. Makes sure no child outlives the call, also
// when it ends early by an exception.
class ChildRun {
  public:
    ChildRun(pid_t pid, const RunOptions& options, std::optional<Clock::time_point> deadline)
        : Pid(pid), Options(options), Deadline(deadline) {}
    ~ChildRun() {
        if (Pid <= 0) return;
        kill(-Pid, SIGKILL);
        kill(Pid, SIGKILL);  // in case it never got a group of its own
        int status = 0;
        WaitFor(Pid, status);
    }
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    RunEnd Stopped() const { return Stop; }

    // Acts on a cancel request, the deadline and a due SIGKILL.
    void Tick() {
        const Clock::time_point now = Clock::now();
        if (Stop == RunEnd::Exited) {
            if (Options.Cancel && Options.Cancel->IsRequested()) {
                Stop = RunEnd::Cancelled;
                Signal(SIGTERM);
                KillAt = now + Options.CancelGrace;
            } else if (Deadline && now >= *Deadline) {
                Stop = RunEnd::TimedOut;
                KillNow(now);
            }
        }
        if (KillAt != Never && now >= KillAt) KillNow(now);
    }

    // How long a wait may block before Tick has something to do; -1 for ever.
    int WaitMilliseconds(bool draining) const {
        const Clock::time_point now = Clock::now();
        int wait = -1;
        auto until = [&](Clock::time_point at) {
            const int ms = MillisecondsUntil(at, now);
            wait = wait < 0 ? ms : std::min(wait, ms);
        };
        if (Stop == RunEnd::Exited) {
            if (Options.Cancel) until(now + CancelPoll);
            if (Deadline) until(*Deadline);
        }
        if (KillAt != Never) until(KillAt);
        if (draining && GiveUpAt != Never) until(GiveUpAt);
        return wait;
    }

    bool GaveUpOnOutput() const { return GiveUpAt != Never && Clock::now() >= GiveUpAt; }

    // Reaps the child, still honouring the cancel and the deadline meanwhile.
    bool Wait(int& status) {
        for (;;) {
            Tick();
            const int wait = WaitMilliseconds(false);
            if (wait < 0) break;
            const pid_t done = waitpid(Pid, &status, WNOHANG);
            if (done == Pid) {
                Pid = -1;
                return true;
            }
            if (done < 0 && errno != EINTR) {
                Pid = -1;
                return false;
            }
            const int nap = std::min(wait, static_cast<int>(CancelPoll.count()));
            if (nap > 0) poll(nullptr, 0, nap);
        }
        const pid_t pid = Pid;
        Pid = -1;
        return WaitFor(pid, status);
    }

  private:
    void Signal(int signal) const { kill(-Pid, signal); }
    void KillNow(Clock::time_point now) {
        Signal(SIGKILL);
        KillAt = Never;
        if (GiveUpAt == Never) GiveUpAt = now + AfterKill;
    }

    pid_t Pid;
    const RunOptions& Options;
    std::optional<Clock::time_point> Deadline;
    RunEnd Stop = RunEnd::Exited;        // Exited: neither cancelled nor timed out (yet)
    Clock::time_point KillAt = Never;    // SIGKILL due after a SIGTERM
    Clock::time_point GiveUpAt = Never;  // stop waiting for the output's end
};

// Tells the parent why the child could not exec; the pipe closes on a good exec.
[[noreturn]] void ChildFailed(int errorPipe, int error) {
    while (write(errorPipe, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// Between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeTool(const char* path, char* const argv[], char* const envp[], int writeEnd,
                             int inputEnd, int errorPipe, pid_t parent) {
    // Dies with the program, even when it is killed outright; set before anything
    // else and kept across exec, so it holds for a dropped-in tool too. It fires
    // when the forking thread ends, and that thread waits for the child.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ChildFailed(errorPipe, errno);
    if (getppid() != parent) _exit(127);  // the parent went before the request took hold
    // A group of its own, so that stopping the tool also stops what it started.
    if (setpgid(0, 0) != 0) ChildFailed(errorPipe, errno);
    // A signal this process ignores or blocks (SIGPIPE, say) must not change how the tool runs.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP) sigaction(signal, &byDefault, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    if (sigprocmask(SIG_SETMASK, &none, nullptr) != 0) ChildFailed(errorPipe, errno);
    const int input = inputEnd >= 0 ? inputEnd : open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0) ChildFailed(errorPipe, errno);
    // Above 2 first: with standard streams closed in this process, a pipe may sit on
    // 0, 1 or 2, where one dup2 would overwrite the other.
    const int in = fcntl(input, F_DUPFD_CLOEXEC, 3);
    const int out = fcntl(writeEnd, F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
        ChildFailed(errorPipe, errno);
    // Also drops descriptors that other code opened without close-on-exec; the error
    // pipe stays open until the exec.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < 65536; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (chdir("/") != 0) ChildFailed(errorPipe, errno);
    execve(path, argv, envp);
    ChildFailed(errorPipe, errno);
}

// Returns 0 or the error number of a child that could not start, which is then reaped.
int SpawnChild(const char* path, char* const argv[], char* const envp[], int writeEnd, int inputEnd,
               pid_t& pid) {
    int errorEnds[2];
    if (pipe2(errorEnds, O_CLOEXEC) != 0) return errno;
    OwnedFd errorReader(errorEnds[0]);
    OwnedFd errorWriter(errorEnds[1]);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) return errno;
    if (child == 0) BecomeTool(path, argv, envp, writeEnd, inputEnd, errorWriter.Get(), parent);
    static_cast<void>(errorWriter.Close());
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(errorReader.Get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        pid = child;
        return 0;
    }
    int status = 0;
    WaitFor(child, status);
    return error != 0 ? error : EIO;
}

// This process's environment without the withheld names.
std::vector<char*> ChildEnvironment(const std::vector<std::string>& withheld) {
    std::vector<char*> envp;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        if (std::find(withheld.begin(), withheld.end(), name) == withheld.end())
            envp.push_back(*entry);
    }
    envp.push_back(nullptr);
    return envp;
}

// A pipe that already holds all of input and its end, so that feeding the child
// can neither block nor raise SIGPIPE; the read end is handed back. False when the
// input does not fit.
bool InputPipe(const std::string& input, int& readEnd) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    OwnedFd reader(ends[0]);
    OwnedFd writer(ends[1]);
    constexpr int MaxInput = 1 << 20;
    if (input.size() > MaxInput) return false;
    if (fcntl(writer.Get(), F_GETPIPE_SZ) < static_cast<int>(input.size()) &&
        fcntl(writer.Get(), F_SETPIPE_SZ, static_cast<int>(input.size())) < 0)
        return false;
    size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = write(writer.Get(), input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    // The child reads with ordinary blocking reads.
    if (fcntl(reader.Get(), F_SETFL, 0) != 0) return false;
    readEnd = reader.Release();
    return true;
}

// Appends everything up to the end of the data, or up to a failed read, which ends
// the capture too; meanwhile the child run acts on a cancel and the deadline.
void Drain(int fd, std::string& output, const RunOptions& options, ChildRun& child) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        child.Tick();
        if (child.GaveUpOnOutput()) return;
        pollfd ready{fd, POLLIN, 0};
        const int n = poll(&ready, 1, child.WaitMilliseconds(true));
        if (n < 0 && errno != EINTR) return;
        if (n <= 0) continue;
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            output.append(buffer.data(), static_cast<size_t>(got));
            if (options.OnOutput)
                options.OnOutput(std::string_view(buffer.data(), static_cast<size_t>(got)));
        } else if (got == 0 || errno != EINTR) {
            return;
        }
    }
}

}  // namespace

bool RunCommand(const ProcessCommand& command, int showWindow, std::string& output,
                int32_t& exitCode, std::optional<std::chrono::milliseconds> timeout) {
    RunOptions options;
    options.Timeout = timeout;
    return RunCommand(command, showWindow, output, exitCode, options);
}

bool RunCommand(const ProcessCommand& command, [[maybe_unused]] int showWindow, std::string& output,
                int32_t& exitCode, const RunOptions& options, RunEnd* end) {
    if (end) *end = RunEnd::NotStarted;
    const std::vector<std::string> args =
        options.SecretsOnCommandLine ? command.ArgvWithSecrets() : command.Argv();
    // An argument cannot carry a zero byte into exec; cutting it short would run something else.
    for (const std::string& arg : args) {
        if (arg.find('\0') != std::string::npos) return false;
    }
    // Resolved here because the child changes directory before its exec.
    std::error_code error;
    const std::string path = std::filesystem::absolute(command.Program(), error).string();
    if (error) return false;
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    std::optional<std::string> input = options.Input;
    if (!input && !options.SecretsOnCommandLine && command.HasSecrets())
        input = command.SecretInput();

    std::optional<Clock::time_point> deadline;
    if (options.Timeout) {
        // Bounded so that a "practically forever" value cannot overflow the clock.
        const std::chrono::milliseconds century = std::chrono::hours(24 * 365 * 100);
        deadline = Clock::now() + std::min(*options.Timeout, century);
    }

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    OwnedFd readEnd(ends[0]);
    OwnedFd writeEnd(ends[1]);
    int inputFd = -1;
    const bool piped = !input || InputPipe(*input, inputFd);
    // The secrets' copy is in the pipe now, or not needed.
    if (input) WipeBytes(input->data(), input->size());
    if (!piped) return false;
    OwnedFd inputEnd(inputFd);

    std::vector<char*> envp = ChildEnvironment(options.Withheld);
    pid_t pid = -1;
    if (SpawnChild(path.c_str(), argv.data(), envp.data(), writeEnd.Get(), inputEnd.Get(), pid) !=
        0)
        return false;
    ChildRun child(pid, options, deadline);
    // Only the child's copies may keep the pipes open, so the read sees the output's end.
    // Nothing was written through ours, so closing them cannot lose anything.
    static_cast<void>(writeEnd.Close());
    static_cast<void>(inputEnd.Close());

    output.clear();
    Drain(readEnd.Get(), output, options, child);

    int status = 0;
    const bool waited = child.Wait(status);
    const bool closed = readEnd.Close();
    if (!waited) return false;
    const RunEnd stopped = child.Stopped();
    if (WIFEXITED(status)) {
        exitCode = WEXITSTATUS(status);
        if (end) *end = stopped;
        return closed;
    }
    if (WIFSIGNALED(status)) exitCode = 128 + WTERMSIG(status);
    if (end) *end = stopped == RunEnd::Exited ? RunEnd::Signalled : stopped;
    return false;
}

}  // namespace qolt
