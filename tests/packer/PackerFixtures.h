#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "log/LogEnvironment.h"
#include "platform/Path.h"

namespace qolt::test {

// What a stand-in tool does besides recording its arguments and its standard
// input, in this order: print Output, run Script (sh, so POSIX tests only), wait
// for WaitFor, print OutputAfterWait, read Reads through, note an earlier archive,
// write the archive, run until killed, exit with ExitCode. "The archive" is the sixth argument, as
// the archiver gets it.
struct StandIn {
    int ExitCode = 0;
    std::string Output{};   // written to standard output as is
    std::string Script{};   // extra sh commands, run after the output
    std::string WaitFor{};  // a file that must exist before the tool goes on
    std::string OutputAfterWait{};
    std::string Reads{};              // a file read to its end, as the archiver reads a photo
    bool NoteEarlierArchive = false;  // "existed" into "<archive>.seen" when it was there
    std::optional<std::string> ArchiveBytes{};
    bool RunUntilKilled = false;
    // As our unrar: a test ("t") asked for its verified list through the
    // environment, that exits 0, lists every file of the folder beside its
    // archive (the archive path without ".uif") with its size and CRC-32.
    bool ListsVerified = true;
};

// A program directory with a bin/ of stand-in tools (sh scripts on POSIX, copies of
// a small program on Windows) that record how they were called.
class ToolBench {
  public:
    ToolBench();

    std::string Root() const { return Dir.Str(); }
    std::string ProgramDir() const { return Dir.Str() + "prog" + PathDelim; }
    std::string ToolDir() const { return ProgramDir() + "bin" + PathDelim; }
    // The path the pack step runs the tool by ("rar" becomes bin/rar or bin\rar.exe).
    std::string ToolPath(const std::string& tool) const {
        return ToolDir() + tool + ExecutableSuffix;
    }

    void Install(const std::string& tool, const StandIn& standIn);
    // The arguments of the tool's latest run (program excluded); none when it never ran.
    std::optional<std::vector<std::string>> Calls(const std::string& tool) const;
    // Everything the tool's latest run read from its standard input.
    std::optional<std::string> Input(const std::string& tool) const;
    // Whether the tool's latest run has a process that has not ended.
    bool StillRunning(const std::string& tool) const;

  private:
    TempDir Dir;
};

// Writes a file that only its owner may read or write: with posixMode on POSIX
// (which may add group access, still closed to others); on Windows with a DACL
// for the current user alone, posixMode left aside.
void WriteOwnerFile(const std::string& path, const std::string& bytes,
                    std::filesystem::perms posixMode);
// Whether WriteOwnerFile's files are closed to others here: not under wine, which
// keeps a file's POSIX mode bits and drops the DACL set.
bool OwnerFilesStayPrivate(const std::string& probePath);

// A process below this one, as /proc shows it.
struct Descendant {
    int Pid = 0;
    char State = 0;           // 'Z' for one that has ended but is not reaped yet
    std::string CommandLine;  // its argv, each argument followed by a zero byte
    std::string Environment;  // likewise its environment
};

// Every process whose chain of parents leads to this one.
std::vector<Descendant> Descendants();
// The same without the ended ones.
std::vector<Descendant> LiveDescendants();

// Watches the processes started below this one while it lives, so that a test
// can tell that a cancel left none running: on POSIX every descendant, orphans
// included (this process is their subreaper meanwhile); on Windows every process
// whose chain of parents still leads here.
class ProcessWatch {
  public:
    ProcessWatch();
    ~ProcessWatch();
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    // Their command lines, for the failure message; empty when none is left.
    std::vector<std::string> LiveBelow() const;

  private:
    // Windows: the processes there already, left out: a process whose parent has
    // ended may name a parent id that this process has been given since.
    std::vector<unsigned long> Before;
};

// The process's run log opened on a file, with a fixed clock, process and thread,
// so that each line can be compared to the character.
class RunLogCapture {
  public:
    explicit RunLogCapture(const std::filesystem::path& file);
    ~RunLogCapture();
    RunLogCapture(const RunLogCapture&) = delete;
    RunLogCapture& operator=(const RunLogCapture&) = delete;

    // Everything written after the file's header block.
    std::string Lines() const;

  private:
    std::filesystem::path File;
};

// "[24/06/15-13:45:01 123][ERR][Px01A4][Tx012C] " + message + "\r\n", as the capture stamps it.
std::string LogLine(const std::string& message, const std::string& level = "ERR");

}  // namespace qolt::test
