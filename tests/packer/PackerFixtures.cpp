#include "PackerFixtures.h"

#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include <stdexcept>

#include "log/qoltLogger.h"

namespace qolt::test {

namespace {

std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

const std::string Rule = std::string(61, '=') + "\r\n";

}  // namespace

ToolBench::ToolBench() {
    std::filesystem::create_directories(ToolDir());
}

void ToolBench::Install(const std::string& tool, const StandIn& standIn) {
    const std::string path = ToolDir() + tool;
    std::string script = "#!/bin/sh\n";
    script += "printf '%s\\0' \"$@\" > " + ShellQuoted(Root() + tool + ".calls") + "\n";
    script += "cat > " + ShellQuoted(Root() + tool + ".stdin") + "\n";
    if (!standIn.Output.empty()) script += "printf '%s' " + ShellQuoted(standIn.Output) + "\n";
    script += standIn.Script + "\n";
    script += "exit " + std::to_string(standIn.ExitCode) + "\n";
    WriteFile(path, script);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::optional<std::vector<std::string>> ToolBench::Calls(const std::string& tool) const {
    const std::filesystem::path record = Root() + tool + ".calls";
    if (!std::filesystem::exists(record)) return std::nullopt;
    const std::string bytes = ReadFile(record);
    std::vector<std::string> args;
    size_t from = 0;
    for (size_t end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', from)) {
        args.push_back(bytes.substr(from, end - from));
        from = end + 1;
    }
    return args;
}

std::optional<std::string> ToolBench::Input(const std::string& tool) const {
    const std::filesystem::path record = Root() + tool + ".stdin";
    if (!std::filesystem::exists(record)) return std::nullopt;
    return ReadFile(record);
}

std::vector<Descendant> Descendants() {
    struct Entry {
        int Parent;
        char State;
    };
    std::map<int, Entry> processes;
    for (const auto& dir : std::filesystem::directory_iterator("/proc")) {
        const std::string name = dir.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(dir.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;  // gone meanwhile
        const size_t close = line.rfind(')');
        char state = 0;
        int parent = 0;
        if (close == std::string::npos ||
            std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2)
            continue;
        processes[std::stoi(name)] = {parent, state};
    }
    std::vector<Descendant> found;
    const int self = getpid();
    for (const auto& [pid, entry] : processes) {
        int up = entry.Parent;
        for (int depth = 0; up > 1 && up != self && depth < 64; ++depth) {
            const auto it = processes.find(up);
            up = it == processes.end() ? 0 : it->second.Parent;
        }
        if (up != self) continue;
        const std::string dir = "/proc/" + std::to_string(pid) + "/";
        std::ifstream cmdline(dir + "cmdline", std::ios::binary);
        std::ifstream environ(dir + "environ", std::ios::binary);
        found.push_back({pid, entry.State, std::string(std::istreambuf_iterator<char>(cmdline), {}),
                         std::string(std::istreambuf_iterator<char>(environ), {})});
    }
    return found;
}

std::vector<Descendant> LiveDescendants() {
    std::vector<Descendant> live = Descendants();
    std::erase_if(live, [](const Descendant& d) { return d.State == 'Z'; });
    return live;
}

Subreaper::Subreaper() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

Subreaper::~Subreaper() {
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    int status = 0;
    while (waitpid(-1, &status, WNOHANG) > 0) {
    }
}

RunLogCapture::RunLogCapture(const std::filesystem::path& file) : File(file) {
    LogEnvironment env;
    env.Now = [] { return LogTime{2024, 6, 15, 13, 45, 1, 123}; };
    env.ProcessId = [] { return 420u; };
    env.ThreadId = [] { return 300u; };
    env.TimeSeparator = [] { return ':'; };
    RunLog().SetEnvironment(env);
    RunLog().Config().LogFileName = File.string();
    if (!RunLog().Open()) throw std::runtime_error("cannot open the run log " + File.string());
}

RunLogCapture::~RunLogCapture() {
    RunLog().Close();
    RunLog().SetEnvironment({});
}

std::string RunLogCapture::Lines() const {
    const std::string text = ReadFile(File);
    const size_t first = text.find(Rule);
    const size_t second = first == std::string::npos ? first : text.find(Rule, first + 1);
    if (second == std::string::npos) throw std::runtime_error("run log without its header");
    return text.substr(second + Rule.size());
}

std::string LogLine(const std::string& message, const std::string& level) {
    return "[24/06/15-13:45:01 123][" + level + "][Px01A4][Tx012C] " + message + "\r\n";
}

}  // namespace qolt::test
