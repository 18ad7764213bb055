// bench-run [--output FILE] [--password-lines N] -- PROGRAM ARGS...
// Runs one child with its output sent to FILE (default /dev/null) and prints
// "<wall seconds> <peak RSS KiB> <exit code>" from the child's own rusage (the
// largest of it and its waited-for children). With --password-lines the child's
// standard input is a pipe holding QOLT_ARCHIVE_PASSWORD and a newline N times,
// so that the password never needs to be on a command line; else /dev/null.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
    std::string output = "/dev/null";
    int passwordLines = 0;
    int first = 1;
    while (first + 1 < argc && std::strcmp(argv[first], "--") != 0) {
        if (std::strcmp(argv[first], "--output") == 0) {
            output = argv[first + 1];
        } else if (std::strcmp(argv[first], "--password-lines") == 0) {
            passwordLines = std::atoi(argv[first + 1]);
        } else {
            break;
        }
        first += 2;
    }
    if (first >= argc || std::strcmp(argv[first], "--") != 0 || first + 1 >= argc) {
        std::fprintf(stderr,
                     "usage: bench-run [--output FILE] [--password-lines N] -- PROGRAM ARGS...\n");
        return 2;
    }
    char** childArgv = argv + first + 1;

    // Written whole before the child starts: a few lines fit in any pipe's buffer.
    int input[2] = {-1, -1};
    if (passwordLines > 0) {
        const char* password = std::getenv("QOLT_ARCHIVE_PASSWORD");
        if (!password || !*password) {
            std::fprintf(stderr, "bench-run: --password-lines needs QOLT_ARCHIVE_PASSWORD\n");
            return 2;
        }
        std::string lines;
        for (int i = 0; i < passwordLines; ++i) lines.append(password).append("\n");
        if (lines.size() > 4096 || pipe2(input, O_CLOEXEC) != 0 ||
            write(input[1], lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) {
            std::perror("bench-run: password pipe");
            return 2;
        }
        close(input[1]);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input[0] >= 0)
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, childArgv[0], &actions, nullptr, childArgv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (input[0] >= 0) close(input[0]);
    if (spawned != 0) {
        std::fprintf(stderr, "bench-run: cannot start %s: %s\n", childArgv[0],
                     std::strerror(spawned));
        return 127;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("bench-run: wait4");
            return 127;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%.6f %ld %d\n", seconds, usage.ru_maxrss, code);
    return 0;
}
