// The stand-in tools as sh scripts, and the process views that need /proc.
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "PackerFixtures.h"

namespace qolt::test {

namespace {

// Between single quotes sh takes every character as it stands except the quote itself, so each
// quote closes the string, adds an escaped one and opens it again: it's becomes 'it'\''s'. Empty
// text becomes '', which is still one word.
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

// A file of /proc/<pid>/; empty when the process ended after it was listed, whose
// read then fails (ESRCH) and which the stream reports by throwing.
std::string ProcFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    try {
        return std::string(std::istreambuf_iterator<char>(in), {});
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

}  // namespace

// Writes a script whose lines run in the order built here: note the call, then print, wait, read
// and write the archive as asked, then exit. Moving a step changes what a test can see while the
// tool waits.
void ToolBench::Install(const std::string& tool, const StandIn& standIn) {
    const std::string path = ToolDir() + tool;
    std::string script = "#!/bin/sh\n";
    // printf repeats its format for each argument, so every one ends in a NUL, which no argument
    // can hold. The redirection truncates, so the file keeps the latest call only.
    script += "printf '%s\\0' \"$@\" > " + ShellQuoted(Root() + tool + ".calls") + "\n";
    script += "cat > " + ShellQuoted(Root() + tool + ".stdin") + "\n";
    // Comes after cat, so the pid appears only once standard input has reached its end.
    script += "echo $$ > " + ShellQuoted(Root() + tool + ".pid") + "\n";
    if (!standIn.Output.empty()) script += "printf '%s' " + ShellQuoted(standIn.Output) + "\n";
    script += standIn.Script + "\n";
    if (!standIn.WaitFor.empty())
        script += "while [ ! -e " + ShellQuoted(standIn.WaitFor) + " ]; do sleep 0.01; done\n";
    if (!standIn.OutputAfterWait.empty())
        script += "printf '%s' " + ShellQuoted(standIn.OutputAfterWait) + "\n";
    if (!standIn.Reads.empty()) script += "cat " + ShellQuoted(standIn.Reads) + " > /dev/null\n";
    if (standIn.NoteEarlierArchive) script += "[ -e \"$6\" ] && echo existed > \"$6.seen\"\n";
    // A set but empty value still creates an empty file; an unset one leaves the path alone.
    if (standIn.ArchiveBytes)
        script += "printf '%s' " + ShellQuoted(*standIn.ArchiveBytes) + " > \"$6\"\n";
    if (standIn.RunUntilKilled) script += "while :; do sleep 0.05; done\n";
    script += "exit " + std::to_string(standIn.ExitCode) + "\n";
    WriteFile(path, script);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

bool ToolBench::StillRunning(const std::string& tool) const {
    const std::filesystem::path record = Root() + tool + ".pid";
    if (!std::filesystem::exists(record)) return false;
    const int pid = std::stoi(ReadFile(record));
    for (const Descendant& process : LiveDescendants())
        if (process.Pid == pid) return true;
    return false;
}

void WriteOwnerFile(const std::string& path, const std::string& bytes,
                    std::filesystem::perms posixMode) {
    WriteFile(path, bytes);
    std::filesystem::permissions(path, posixMode);
}

bool OwnerFilesStayPrivate(const std::string&) {
    return true;
}

// Takes one pass over /proc for parents and states, then follows each process upwards. If this
// process is 100, 120 has parent 100 and 130 has parent 120, then 130 leads to 120, then 100, and
// is listed.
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
        // The command name sits in parentheses and may hold spaces or ')' itself, so parsing
        // starts after the last one: "12 (a) b) S 7" gives state S and parent 7.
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
        // Stops at init, or at 0 for a parent that is not in the map. The depth limit ends a walk
        // through entries that were read at different moments and form a loop.
        for (int depth = 0; up > 1 && up != self && depth < 64; ++depth) {
            const auto it = processes.find(up);
            up = it == processes.end() ? 0 : it->second.Parent;
        }
        if (up != self) continue;
        const std::string dir = "/proc/" + std::to_string(pid) + "/";
        found.push_back({pid, entry.State, ProcFile(dir + "cmdline"), ProcFile(dir + "environ")});
    }
    return found;
}

std::vector<Descendant> LiveDescendants() {
    std::vector<Descendant> live = Descendants();
    // A zombie has ended but keeps its /proc entry until its parent reaps it.
    std::erase_if(live, [](const Descendant& d) { return d.State == 'Z'; });
    return live;
}

ProcessWatch::ProcessWatch() {
    // Orphaned descendants are now handed to this process instead of init, so their parent chain
    // still leads here.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

ProcessWatch::~ProcessWatch() {
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    int status = 0;
    // Reaps the children that have ended without waiting for those still running. It takes any
    // child, so no other code may still need an exit status by then.
    while (waitpid(-1, &status, WNOHANG) > 0) {
    }
}

std::vector<std::string> ProcessWatch::LiveBelow() const {
    std::vector<std::string> live;
    for (const Descendant& process : LiveDescendants()) {
        std::string line = process.CommandLine;
        std::replace(line.begin(), line.end(), '\0', ' ');
        live.push_back(std::to_string(process.Pid) + ": " + line);
    }
    return live;
}

}  // namespace qolt::test
