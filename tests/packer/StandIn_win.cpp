// The stand-in tools on Windows: copies of standin-tool.exe (its path comes from
// CMake), each steered by a settings file beside it.
#include <windows.h>

#include <aclapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "PackerFixtures.h"
#include "platform/FileAccess.h"
#include "platform/WidePath_win.h"

#ifndef QOLT_STANDIN_TOOL
#error "QOLT_STANDIN_TOOL must name the stand-in tool program"
#endif

namespace qolt::test {

namespace {

// The loop variable is unsigned because a negative char would shift to a negative index. Byte 0xE9
// gives "e9".
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Hex keeps spaces, line breaks and NULs in a value from breaking the one-line form: exit code 3
// is written as "exit 33", since the character '3' is byte 0x33.
std::string Setting(const std::string& key, const std::string& value) {
    return key + " " + Hex(value) + "\n";
}

}  // namespace

// Copies the program under the tool's name, then writes the settings beside it. A script is
// refused before anything is copied.
void ToolBench::Install(const std::string& tool, const StandIn& standIn) {
    if (!standIn.Script.empty()) throw std::logic_error("a stand-in script needs sh");
    const std::string program = ToolPath(tool);
    if (!CopyFileW(ToWide(QOLT_STANDIN_TOOL).c_str(), ToWide(program).c_str(), FALSE))
        throw std::runtime_error("cannot copy the stand-in tool to " + program);
    std::string settings = Setting("exit", std::to_string(standIn.ExitCode));
    settings += Setting("calls", Root() + tool + ".calls");
    settings += Setting("stdin", Root() + tool + ".stdin");
    settings += Setting("pid", Root() + tool + ".pid");
    settings += Setting("output", standIn.Output);
    settings += Setting("wait", standIn.WaitFor);
    settings += Setting("after", standIn.OutputAfterWait);
    settings += Setting("reads", standIn.Reads);
    // From here on a line is written only when its option is set, so the key's presence carries
    // the meaning. An archive that is set but empty still gets its line.
    if (standIn.NoteEarlierArchive) settings += Setting("seen", "");
    if (standIn.ArchiveBytes) settings += Setting("archive", *standIn.ArchiveBytes);
    if (standIn.RunUntilKilled) settings += Setting("forever", "");
    if (standIn.ListsVerified && standIn.ExitCode == 0) settings += Setting("verified", "");
    WriteFile(ToolDir() + tool + ".standin", settings);
}

// The mode is ignored here; access is set through an access list with a single entry, full access
// for the current user.
void WriteOwnerFile(const std::string& path, const std::string& bytes, std::filesystem::perms) {
    WriteFile(path, bytes);
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        throw std::runtime_error("cannot open the process token");
    // The call puts the SID in this same buffer behind the TOKEN_USER, and sid points into it, so
    // the buffer must live until the access list is built.
    BYTE user[512];
    DWORD size = 0;
    const bool gotUser = GetTokenInformation(token, TokenUser, user, sizeof user, &size);
    CloseHandle(token);
    if (!gotUser) throw std::runtime_error("cannot tell the current user");
    const PSID sid = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
    BYTE buffer[1024];
    ACL* acl = reinterpret_cast<ACL*>(buffer);
    std::wstring wide = WidePath(path);
    // The list must be initialized before the entry is added, and complete before it is applied.
    // The PROTECTED flag drops entries inherited from the folder, which could otherwise let others
    // in.
    if (!InitializeAcl(acl, sizeof buffer, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
        SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, acl, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot make " + path + " the owner's alone");
}

// Finds out by trying: it closes a probe file, asks whether others may still reach it, and removes
// it. A failure to set the access list throws instead of returning false.
bool OwnerFilesStayPrivate(const std::string& probePath) {
    WriteOwnerFile(probePath, "", {});
    const bool closed = !OthersMayAccessFile(probePath);
    std::filesystem::remove(Utf8Path(probePath));
    return closed;
}

bool ToolBench::StillRunning(const std::string& tool) const {
    const std::filesystem::path record = Utf8Path(Root() + tool + ".pid");
    if (!std::filesystem::exists(record)) return false;
    const DWORD pid = static_cast<DWORD>(std::stoul(ReadFile(record)));
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (!process) return false;
    // A process handle is signalled once the process ends, so a zero wait that times out means it
    // still runs. Opening it proves nothing, as an ended process can be opened while someone holds
    // a handle to it. The wait needs the SYNCHRONIZE right.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

namespace {

struct ProcessEntry {
    DWORD Parent;
    std::string Name;
};

std::map<DWORD, ProcessEntry> Processes() {
    std::map<DWORD, ProcessEntry> processes;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        throw std::runtime_error("CreateToolhelp32Snapshot failed");
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is filled in first.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        processes[entry.th32ProcessID] = {entry.th32ParentProcessID, FromWide(entry.szExeFile)};
    CloseHandle(snapshot);
    return processes;
}

}  // namespace

ProcessWatch::ProcessWatch() {
    // Whatever runs at this moment is left out of LiveBelow later, so the watch has to exist
    // before the processes it should report are started.
    for (const auto& [pid, process] : Processes()) Before.push_back(pid);
}

ProcessWatch::~ProcessWatch() = default;

// Windows keeps a parent's id after that parent has ended. With this process as 40, a new 48
// started by it and 52 started by 48, the walk from 52 goes 48, 40 and lists it. Once 48 has ended
// the chain breaks there, and 52 is not listed.
std::vector<std::string> ProcessWatch::LiveBelow() const {
    const std::map<DWORD, ProcessEntry> processes = Processes();
    const DWORD self = GetCurrentProcessId();
    std::vector<std::string> live;
    const auto before = [this](DWORD pid) {
        return std::find(Before.begin(), Before.end(), pid) != Before.end();
    };
    for (const auto& [pid, process] : processes) {
        if (pid == self || before(pid)) continue;
        // Only through processes started since: an older one's parent id may
        // have been given to this process since. A chain that loops is cut.
        DWORD at = process.Parent;
        for (size_t steps = 0; at != self && steps < processes.size(); ++steps) {
            const auto parent = processes.find(at);
            if (parent == processes.end() || before(at) || parent->second.Parent == at) break;
            at = parent->second.Parent;
        }
        if (at == self) live.push_back(std::to_string(pid) + ": " + process.Name);
    }
    return live;
}

}  // namespace qolt::test
