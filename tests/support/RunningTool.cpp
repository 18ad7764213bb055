// A tool run that the test drives while it runs: input written, output read
// as it comes, the command line looked at.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "ToolRun.h"

extern char** environ;

namespace qolt::test {

namespace {

std::vector<std::string> WithEnvironment(const std::vector<std::string>& env) {
    std::vector<std::string> text;
    for (char** e = environ; *e; ++e) text.emplace_back(*e);
    text.insert(text.end(), env.begin(), env.end());
    return text;
}

}  // namespace

RunningTool::RunningTool(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env) {
    // A tool that ends early must not take the test down with it on the next Write.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    // Close-on-exec keeps the tool from inheriting the test's ends. If it held the write end of
    // its own input, it would never see that input end. The copies made by dup2 as 0, 1 and 2 do
    // not carry the flag.
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    // The smallest pipe, so that a chatty tool soon waits for the test to read.
    fcntl(out[0], F_SETPIPE_SZ, 4096);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    // The strings stay in named locals because the pointer arrays must remain valid until
    // posix_spawnp returns.
    std::vector<std::string> envText = WithEnvironment(env);
    std::vector<std::string> argText = argv;
    std::vector<char*> envp = ExecPointers(envText), args = ExecPointers(argText);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The tool holds its own copies now. Keeping out[1] open here would stop read from ever
    // reporting the end of output.
    close(in[0]);
    close(out[1]);
    InputFd = in[1];
    OutputFd = out[0];
    // After a failed start Pid stays -1, so Started() is false, while the two pipe ends are still
    // closed by the destructor.
    if (rc == 0) Pid = pid;
}

RunningTool::~RunningTool() {
    // A tool that Finish has not reaped is killed and waited for, so no test leaves a running
    // process or a zombie behind.
    if (Pid > 0 && !Reaped) {
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
    }
    if (InputFd >= 0) close(InputFd);
    if (OutputFd >= 0) close(OutputFd);
}

// Loops because write may take only part of the text. It blocks while the pipe is full, and gives
// up silently once the tool has closed its input.
void RunningTool::Write(const std::string& text) {
    size_t done = 0;
    while (InputFd >= 0 && done < text.size()) {
        const ssize_t n = write(InputFd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void RunningTool::CloseInput() {
    if (InputFd >= 0) close(InputFd);
    // The -1 makes a second call, a later Write and the destructor skip the closed descriptor.
    InputFd = -1;
}

bool RunningTool::ReadUntil(const std::string& text, int timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[4096];
    // The search covers all output since the start, so text read earlier matches at once and text
    // split over two reads is still found.
    while (Seen.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || OutputFd < 0) return false;
        pollfd p{OutputFd, POLLIN, 0};
        // A time-out or an interrupted poll goes round again, where the remaining time decides
        // whether to stop.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        // Small reads, so that little beyond text is taken from the pipe.
        const ssize_t n = read(OutputFd, buffer, sizeof buffer);
        if (n <= 0) return false;
        Seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// The file is read in a loop since a long command line may not fit one buffer.
std::string RunningTool::CommandLine() const {
    if (Pid <= 0) return "";
    std::string text;
    const int fd = open(("/proc/" + std::to_string(Pid) + "/cmdline").c_str(), O_RDONLY);
    if (fd < 0) return "";
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

void RunningTool::Signal(int sig) {
    // Once reaped, the process number may belong to another process, so nothing is sent.
    if (Pid > 0 && !Reaped) kill(Pid, sig);
}

ToolResult RunningTool::Finish(int timeoutSeconds) {
    ToolResult result;
    // A tool that reads its input to the end can only finish after this close.
    CloseInput();
    if (Pid <= 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            result.TimedOut = true;
            // The kill lets the waitpid below return. A tool ended this way reports TimedOut,
            // ExitCode -1 and Signal 9.
            kill(Pid, SIGKILL);
            break;
        }
        pollfd p{OutputFd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = read(OutputFd, buffer, sizeof buffer);
        if (n <= 0) break;
        Seen.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    // Reaping comes after draining, since a tool blocked on a full pipe could not exit.
    waitpid(Pid, &status, 0);
    Reaped = true;
    if (!result.TimedOut && WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
    // Includes what earlier ReadUntil calls took from the pipe.
    result.Output = Seen;
    return result;
}

ToolResult RunToolWithInput(const std::vector<std::string>& argv, const std::string& input,
                            const std::vector<std::string>& env, int timeoutSeconds) {
    RunningTool tool(argv, env);
    if (!tool.Started()) return {};
    tool.Write(input);
    return tool.Finish(timeoutSeconds);
}

}  // namespace qolt::test
