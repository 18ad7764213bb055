#include "RunCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

extern char** environ;

namespace qolt {

namespace {

using Clock = std::chrono::steady_clock;

class OwnedFd {
  public:
    explicit OwnedFd(int fd) : Fd(fd) {}
    ~OwnedFd() { Close(); }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;

    int Get() const { return Fd; }
    // Linux releases the descriptor even when close reports EINTR.
    bool Close() {
        if (Fd < 0) return true;
        const int fd = Fd;
        Fd = -1;
        return close(fd) == 0 || errno == EINTR;
    }

  private:
    int Fd;
};

bool WaitFor(pid_t pid, int& status) {
    for (;;) {
        if (waitpid(pid, &status, 0) == pid) return true;
        if (errno != EINTR) return false;
    }
}

// Makes sure no child outlives a call that ends early, by an exception for one.
class ChildGuard {
  public:
    explicit ChildGuard(pid_t pid) : Pid(pid) {}
    ~ChildGuard() {
        if (Pid <= 0) return;
        kill(Pid, SIGKILL);
        int status = 0;
        WaitFor(Pid, status);
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    bool Wait(int& status) {
        const pid_t pid = Pid;
        Pid = -1;
        return WaitFor(pid, status);
    }
    void Kill() const { kill(Pid, SIGKILL); }

  private:
    pid_t Pid;
};

// Returns 0 or the error number; glibc reports a failed exec here and reaps that child itself.
int SpawnChild(const char* path, char* const argv[], int writeEnd, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    int rc = posix_spawn_file_actions_init(&actions);
    if (rc != 0) return rc;
    posix_spawnattr_t attributes;
    rc = posix_spawnattr_init(&attributes);
    if (rc != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return rc;
    }

    // A signal this process ignores or blocks (SIGPIPE, say) must not change how the tool runs.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    rc = posix_spawnattr_setsigdefault(&attributes, &all);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attributes, &none);
    if (rc == 0)
        rc = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, writeEnd, 1);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, writeEnd, 2);
    // Also drops descriptors that other code opened without close-on-exec.
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (rc == 0) rc = posix_spawn_file_actions_addchdir_np(&actions, "/");
    if (rc == 0) rc = posix_spawn(&pid, path, &actions, &attributes, argv, environ);

    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

// Appends everything up to the end of the data, or up to a failed read, which ends
// the capture too. False when the deadline passed first (or cannot be kept).
bool Drain(int fd, std::string& output, std::optional<Clock::time_point> deadline) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd ready{fd, POLLIN, 0};
            const int n =
                poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
            if (n < 0 && errno != EINTR) return false;
            if (n <= 0) continue;
        }
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            output.append(buffer.data(), static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return true;
        }
    }
}

}  // namespace

bool RunCommand(const ProcessCommand& command, [[maybe_unused]] int showWindow, std::string& output,
                int32_t& exitCode, std::optional<std::chrono::milliseconds> timeout) {
    const std::vector<std::string> args = command.Argv();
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

    std::optional<Clock::time_point> deadline;
    if (timeout) {
        // Bounded so that a "practically forever" value cannot overflow the clock.
        const std::chrono::milliseconds century = std::chrono::hours(24 * 365 * 100);
        deadline = Clock::now() + std::min(*timeout, century);
    }

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    OwnedFd readEnd(ends[0]);
    OwnedFd writeEnd(ends[1]);

    pid_t pid = -1;
    if (SpawnChild(path.c_str(), argv.data(), writeEnd.Get(), pid) != 0) {
        if (pid > 0) ChildGuard stray(pid);  // for a C library that hands back a failed child
        return false;
    }
    ChildGuard child(pid);
    // Only the child's copies may keep the pipe open, so the read sees its end.
    writeEnd.Close();

    output.clear();
    if (!Drain(readEnd.Get(), output, deadline)) child.Kill();

    int status = 0;
    const bool waited = child.Wait(status);
    const bool closed = readEnd.Close();
    if (!waited) return false;
    if (WIFEXITED(status)) {
        exitCode = WEXITSTATUS(status);
        return closed;
    }
    if (WIFSIGNALED(status)) exitCode = 128 + WTERMSIG(status);
    return false;
}

}  // namespace qolt
