/*
 * Runs programs for tests on POSIX through posix_spawn, without a shell. The constructor sets up
 * the streams, starts the child and fixes the deadline; Finish waits for it and collects the
 * output, and RunProgram does both in one go. Output goes to files in a temporary directory, or to
 * a pseudo terminal that a thread reads while the child runs.
 */
#include "ProcessRun.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace qolt::test {

namespace {

std::vector<std::string> Environment(const RunSpec& request) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // Names to be removed are dropped here as well as names to be set, so a new value does not
        // end up beside the old one.
        if (!request.Env.count(name)) env.push_back(text);
    }
    for (const auto& [name, value] : request.Env) {
        if (value) env.push_back(name + "=" + *value);
    }
    return env;
}

// Reads the terminal's master side until every slave descriptor is closed, within the limit.
std::string DrainTerminal(int master, std::chrono::steady_clock::time_point deadline) {
    std::string out;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        // The short timeout brings the loop back to the deadline check even when a process keeps
        // the terminal open without writing.
        if (poll(&fd, 1, 100) <= 0) continue;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once every slave descriptor is closed
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

}  // namespace

// The pointers refer into the given strings, so the vector must outlive their use and stay
// unchanged until then.
std::vector<char*> ExecPointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

StartedProgram::StartedProgram(const RunSpec& request) : Request(request) {
    if (Request.Argv.empty()) throw std::invalid_argument("no program to run");
    const std::string inPath = (Streams.Path() / "in").string();
    const std::string outPath = (Streams.Path() / "out").string();
    const std::string errPath = (Streams.Path() / "err").string();
    if (Request.Input) WriteFile(inPath, *Request.Input);

    int slave = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, Request.Input ? inPath.c_str() : "/dev/null",
                                     O_RDONLY, 0);
    if (Request.OnTerminal) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        if (openpty(&Master, &slave, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty failed");
        // The child carries out these actions in order, so the slave is copied to 1 and 2 before
        // its own descriptor is closed.
        posix_spawn_file_actions_adddup2(&actions, slave, 1);
        posix_spawn_file_actions_adddup2(&actions, slave, 2);
        posix_spawn_file_actions_addclose(&actions, slave);
        posix_spawn_file_actions_addclose(&actions, Master);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
        // Copying descriptor 1 makes both streams share one file offset, so they append to each
        // other; opening the file twice would let them overwrite one another.
        if (Request.MergeOutput)
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT,
                                             0600);
    }
    if (!Request.WorkingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, Request.WorkingDir.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (Request.OwnProcessGroup) {
        // Group 0 means the child's own pid becomes the group id, which lets Kill address the
        // group as -Child.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }

    std::vector<std::string> argv = Request.Argv;
    std::vector<std::string> env = Environment(Request);
    std::vector<char*> argvPointers = ExecPointers(argv);
    std::vector<char*> envPointers = ExecPointers(env);
    const int error = posix_spawnp(&Child, argv[0].c_str(), &actions, &attributes,
                                   argvPointers.data(), envPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a slave descriptor, the reading thread would see no end and would run
    // on to the deadline.
    if (slave >= 0) close(slave);
    if (error != 0) {
        // A constructor that throws gets no destructor call, so the master has to be closed here.
        if (Master >= 0) close(Master);
        Child = -1;
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    }
    Deadline = std::chrono::steady_clock::now() + Request.Limit;
    // Reading has to go on while the child runs, or a full terminal buffer would block its writes
    // until the limit.
    if (Master >= 0)
        Drain = std::thread([this] { TerminalText = DrainTerminal(Master, Deadline); });
}

StartedProgram::~StartedProgram() {
    if (Finished || Child < 0) return;
    // Killing first makes the wait short and closes the child's side of the terminal, which lets
    // the reading thread end before it is joined.
    Kill();
    waitpid(Child, nullptr, 0);
    if (Drain.joinable()) Drain.join();
    if (Master >= 0) close(Master);
}

void StartedProgram::Kill() const {
    kill(Request.OwnProcessGroup ? -Child : Child, SIGKILL);
}

ProgramRun StartedProgram::Finish() {
    ProgramRun run;
    if (Finished) throw std::logic_error("program already waited for");
    // Set before the wait, so the destructor does not signal a pid that has already been reaped.
    Finished = true;
    int status = 0;
    // Checks every 5 ms, so that the deadline can be enforced between checks.
    while (waitpid(Child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > Deadline) {
            run.TimedOut = true;
            Kill();
            waitpid(Child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) {
        run.Status = WEXITSTATUS(status);
    } else {
        run.Signal = WTERMSIG(status);
        // Follows the shell's convention: a child killed at the limit by SIGKILL, signal 9,
        // reports 137.
        run.Status = 128 + run.Signal;
    }
    // The thread writes TerminalText and uses Master, so it must end before either is touched
    // here.
    if (Drain.joinable()) Drain.join();
    if (Master >= 0) {
        close(Master);
        Master = -1;
        run.Terminal = TerminalText;
    } else {
        run.Out = ReadFile(Streams.Path() / "out");
        // The "err" file is created only when the streams are kept apart.
        if (!Request.MergeOutput) run.Err = ReadFile(Streams.Path() / "err");
    }
    return run;
}

std::string WithLineFeeds(const std::string& text) {
    return text;
}

ProgramRun RunProgram(const RunSpec& request) {
    StartedProgram program(request);
    return program.Finish();
}

}  // namespace qolt::test
