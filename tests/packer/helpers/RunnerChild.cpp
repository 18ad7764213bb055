// A child for the runner's tests; the first argument picks what it does.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// write may take only part of the bytes, as on a nearly full pipe, so the rest is offered again.
// Exit code 101 tells a failed write from a mode's own result.
void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) std::exit(101);
        done += static_cast<size_t>(n);
    }
}

// Block i of the flood: 4096 bytes that name their number and stream.
std::string FloodBlock(int i) {
    char head[64];
    // The parity test must match the one in flood mode, or a block would name the wrong stream.
    std::snprintf(head, sizeof head, "block %06d on %s ", i, i % 2 == 0 ? "stdout" : "stderr");
    std::string block(head);
    // Pads to 4095 so that the line break makes 4096. The letter follows the number: block 27 is
    // filled with 'b', as 27 % 26 is 1.
    block.resize(4095, static_cast<char>('a' + i % 26));
    block.push_back('\n');
    return block;
}

// An error ends the read like the end of input does, with the bytes got so far.
std::string ReadAll(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return bytes;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

std::string OpenDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return "no /proc/self/fd";
    std::vector<int> fds;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != dirfd(dir)) fds.push_back(fd);  // the listing's own descriptor
    }
    closedir(dir);
    // readdir promises no order; sorting makes the text comparable, such as "0 1 2".
    std::sort(fds.begin(), fds.end());
    std::string text;
    for (int fd : fds) {
        if (!text.empty()) text += ' ';
        text += std::to_string(fd);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    alarm(30);  // a broken runner makes this child fail, never the test hang
    const std::string mode = argc > 1 ? argv[1] : "";
    const int number = argc > 2 ? std::atoi(argv[2]) : 0;

    // The parent sees only the low eight bits, so 256 would arrive as 0.
    if (mode == "exit") return number;
    if (mode == "argv") {
        // The extra byte is the argument's own NUL, which keeps empty arguments and those with
        // spaces apart: "a" and "" arrive as a, NUL, NUL.
        for (int i = 0; i < argc; ++i) WriteAll(1, std::string(argv[i], std::strlen(argv[i]) + 1));
        return 0;
    }
    if (mode == "fds") {
        WriteAll(1, OpenDescriptors());
        return 0;
    }
    if (mode == "flood") {
        // Alternates between the streams, so with enough blocks a runner that drains only one of
        // them leaves this child stuck on the other's full pipe.
        for (int i = 0; i < number; ++i) WriteAll(i % 2 == 0 ? 1 : 2, FloodBlock(i));
        return 0;
    }
    if (mode == "bytes") {
        // The length is given because a plain literal would stop at the NUL. With the 256 byte
        // values that follow, 259 bytes go out.
        std::string bytes("a\0b", 3);
        for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
        WriteAll(1, bytes);
        return 0;
    }
    if (mode == "stdin") {
        char c;
        // One byte is enough to tell end of input from data; the link then names what descriptor 0
        // is, so an input of /dev/null gives "eof /dev/null".
        const ssize_t n = read(0, &c, 1);
        char target[256] = {};
        const ssize_t length = readlink("/proc/self/fd/0", target, sizeof target - 1);
        WriteAll(1, std::string(n == 0  ? "eof"
                                : n > 0 ? "data"
                                        : "error") +
                        " " + std::string(target, length > 0 ? length : 0));
        return 0;
    }
    if (mode == "env") {
        const char* value = argc > 2 ? std::getenv(argv[2]) : nullptr;
        // The prefix keeps a variable set to nothing apart from one that is not set.
        WriteAll(1, value ? std::string("set ") + value : "unset");
        return 0;
    }
    if (mode == "cwd") {
        char cwd[4096];
        WriteAll(1, getcwd(cwd, sizeof cwd) ? cwd : "error");
        return 0;
    }
    if (mode == "signal") {
        // Goes straight to the descriptor with no stdio buffer, so the text is out before the
        // signal can end the process.
        WriteAll(1, "before\n");
        raise(number);
        return 0;
    }
    if (mode == "sleep") {
        usleep(static_cast<useconds_t>(number) * 1000);
        WriteAll(1, "slept\n");
        return 0;
    }
    if (mode == "hang") {
        WriteAll(1, "waiting\n");
        for (;;) pause();
    }
    if (mode == "argv-and-stdin") {
        for (int i = 0; i < argc; ++i) WriteAll(1, std::string(argv[i], std::strlen(argv[i]) + 1));
        WriteAll(1, ReadAll(0));
        return 0;
    }
    if (mode == "term-trap") {
        // Installed before "waiting" is written, so whoever reads that word can send SIGTERM and
        // reach the handler. The handler keeps to write and _exit, which are allowed inside a
        // signal handler.
        signal(SIGTERM, [](int) {
            static const char text[] = "terminated\n";
            if (write(1, text, sizeof text - 1) < 0) _exit(102);
            _exit(3);
        });
        WriteAll(1, "waiting\n");
        for (;;) pause();
    }
    if (mode == "term-ignore") {
        // Leaves SIGKILL, or the alarm, to end this child.
        signal(SIGTERM, SIG_IGN);
        WriteAll(1, "waiting\n");
        for (;;) pause();
    }
    if (mode == "grandchild") {
        // The grandchild keeps the output open, so only stopping the group ends the run.
        const pid_t pid = fork();
        if (pid < 0) return 103;
        if (pid == 0) {
            alarm(30);  // not inherited across fork
            for (;;) pause();
        }
        // Tells the reader which process to look for after the run.
        WriteAll(1, "grandchild " + std::to_string(pid) + "\n");
        for (;;) pause();
    }
    if (mode == "close-and-hang") {
        // Runs on with its output closed; argv[2] is a file made once it is closed.
        close(1);
        close(2);
        // With both outputs closed, the new file is how this child can tell that it got here.
        if (argc > 2) {
            FILE* made = std::fopen(argv[2], "w");
            if (made) std::fclose(made);
        }
        for (;;) pause();
    }
    // Reached when the mode is unknown or was not given.
    return 100;
}
