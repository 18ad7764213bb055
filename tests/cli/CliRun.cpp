/*
 * Starts a program with posix_spawn, waits for it and hands back its exit status and what it
 * wrote. Standard input is /dev/null; the output goes either to two files in a temporary
 * directory, read once the program has ended, or to one pseudo terminal, which is drained before
 * the wait. Draining and waiting share one deadline, and a program still running after it is
 * killed.
 */
#include "CliRun.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "TempDir.h"

extern char** environ;

namespace qolt::test {

namespace {

constexpr auto Limit = std::chrono::seconds(60);

// A name in the request drops the inherited entry first, so a variable that is set does not appear
// twice and one without a value is simply missing from the child's environment.
std::vector<std::string> Environment(const RunSpec& request) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (!request.Env.count(name)) env.push_back(text);
    }
    for (const auto& [name, value] : request.Env) {
        if (value) env.push_back(name + "=" + *value);
    }
    return env;
}

// The pointers reach into texts, so that vector must stay alive and unchanged until the spawn call
// is over. The closing null marks the end of the list for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Reads the terminal's master side until the child has closed it, within the limit.
std::string DrainTerminal(int master, std::chrono::steady_clock::time_point deadline) {
    std::string out;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        // Waits at most 100 ms at a time, so that the deadline is looked at again even when the
        // program writes nothing.
        if (poll(&fd, 1, 100) <= 0) continue;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once every slave descriptor is closed
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

// Polls without blocking so that the deadline is noticed. Past it the child gets SIGKILL and the
// second, blocking waitpid reaps it; the status is then 128 + 9 = 137.
int WaitBounded(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ProgramRun RunProgram(const RunSpec& request) {
    TempDir streams;
    const std::string outPath = (streams.Path() / "out").string();
    const std::string errPath = (streams.Path() / "err").string();

    int master = -1, slave = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (request.OnTerminal) {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        posix_spawn_file_actions_adddup2(&actions, slave, 1);
        posix_spawn_file_actions_adddup2(&actions, slave, 2);
        posix_spawn_file_actions_addclose(&actions, slave);
        posix_spawn_file_actions_addclose(&actions, master);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
    }
    if (!request.WorkingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, request.WorkingDir.c_str());

    std::vector<std::string> argv = request.Argv;
    std::vector<std::string> env = Environment(request);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(env);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(),
                                  envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // Our own copy of the slave has to go, or the master would not report the end and the drain
    // would last until the deadline.
    if (slave >= 0) close(slave);
    if (error != 0) {
        if (master >= 0) close(master);
        throw std::runtime_error("cannot start " + argv[0]);
    }

    const auto deadline = std::chrono::steady_clock::now() + Limit;
    ProgramRun run;
    if (master >= 0) {
        // Drained before the wait, because a program that has filled the terminal's buffer blocks
        // in its write and would not end.
        run.Terminal = DrainTerminal(master, deadline);
        close(master);
    }
    run.Status = WaitBounded(pid, deadline);
    if (!request.OnTerminal) {
        run.Out = ReadFile(outPath);
        run.Err = ReadFile(errPath);
    }
    return run;
}

}  // namespace qolt::test
