// The stand-in tools on Windows: copies of standin-tool.exe (its path comes from
// CMake), each steered by a settings file beside it.
#include <windows.h>

#include <stdexcept>

#include "PackerFixtures.h"
#include "platform/WidePath_win.h"

#ifndef QOLT_STANDIN_TOOL
#error "QOLT_STANDIN_TOOL must name the stand-in tool program"
#endif

namespace qolt::test {

namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Setting(const std::string& key, const std::string& value) {
    return key + " " + Hex(value) + "\n";
}

}  // namespace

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
    if (standIn.NoteEarlierArchive) settings += Setting("seen", "");
    if (standIn.ArchiveBytes) settings += Setting("archive", *standIn.ArchiveBytes);
    if (standIn.RunUntilKilled) settings += Setting("forever", "");
    WriteFile(ToolDir() + tool + ".standin", settings);
}

bool ToolBench::StillRunning(const std::string& tool) const {
    const std::filesystem::path record = Utf8Path(Root() + tool + ".pid");
    if (!std::filesystem::exists(record)) return false;
    const DWORD pid = static_cast<DWORD>(std::stoul(ReadFile(record)));
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (!process) return false;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

}  // namespace qolt::test
