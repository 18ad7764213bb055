#include "PicCompress.h"

#include <exception>
#include <utility>

#include "log/qoltLogger.h"
#include "packer/MaskSecret.h"
#include "packer/RunCommand.h"
#include "platform/Path.h"

namespace qolt {

namespace {

// A child that cannot start leaves this in place and so counts as failed.
constexpr int32_t ExitCodePreset = 65536;

// Blank and control characters at both ends do not make an argument.
bool HasVisibleCharacter(const std::string& text) {
    for (unsigned char c : text) {
        if (c > ' ') return true;
    }
    return false;
}

}  // namespace

ToolSwitches ArchiverSwitches(const std::string& password, bool recurse) {
    ToolSwitches switches;
    switches.Layout(" ").Arg("-m3").Layout("  ").Arg("-hp" + password).Layout(" ").Arg("-rr5p");
    switches.Layout(" ");
    if (recurse)
        switches.Layout(" ").Arg("-r").Layout(" ").Arg("-ep1").Layout(" ");
    else
        switches.Layout(" ").Arg("-ep").Layout(" ");
    return switches;
}

ToolSwitches TestSwitches(const std::string& password) {
    ToolSwitches switches;
    switches.Layout(" ").Arg("-hp" + password);
    return switches;
}

TQoltCompress::TQoltCompress(std::string archivePassword)
    : ArchivePassword(std::move(archivePassword)) {}

void TQoltCompress::SetPath(const std::string& programDir) {
    ToolDir = programDir;
    if (ToolDir.empty() || ToolDir.back() != PathDelim) ToolDir += PathDelim;
    ToolDir += "bin/";
    RarPath = ToolDir + "rar";
    UnRarPath = ToolDir + "unrar";
}

bool TQoltCompress::Compress(std::string folderPath, const std::string& archivePath, bool recurse) {
    if (folderPath.empty() || folderPath.back() != PathDelim) folderPath += PathDelim;
    return ArchiveAndTest("a", ArchiverSwitches(ArchivePassword, recurse), archivePath, folderPath);
}

bool TQoltCompress::ArchiveAndTest(const std::string& command, const ToolSwitches& switches,
                                   const std::string& archivePath, const std::string& folderPath) {
    bool result = false;
    try {
        result = RunRar(command, switches, archivePath, folderPath);
        if (result) {
            std::string archiverOutput = LastOutput;
            // Until the test has vouched for the archive, an escaping error must not
            // leave the archiver's success standing.
            result = false;
            result = TestArchive(archivePath, ExtractFileName(folderPath));
            LastOutput = std::move(archiverOutput) + LastOutput;
        }
    } catch (...) {
        // Whatever escaped the tool runs leaves the result reached so far.
    }
    return result;
}

bool TQoltCompress::TestArchive(const std::string& archivePath, const std::string& name) {
    return RunUnRar("t", TestSwitches(ArchivePassword), archivePath, "", ExtractFileName(name));
}

bool TQoltCompress::RunRar(const std::string& command, const ToolSwitches& switches,
                           const std::string& archivePath, const std::string& folderPath) {
    return RunTool("Rar", RarPath, command, switches, archivePath, folderPath, "");
}

bool TQoltCompress::RunUnRar(const std::string& command, const ToolSwitches& switches,
                             const std::string& archivePath, const std::string& destPath,
                             const std::string& fileMask) {
    return RunTool("UnRar", UnRarPath, command, switches, archivePath, fileMask, destPath);
}

bool TQoltCompress::RunCommand(const ProcessCommand& commandLine, int showWindow,
                               std::string& output, int32_t& exitCode) {
    return qolt::RunCommand(commandLine, showWindow, output, exitCode);
}

bool TQoltCompress::RunTool(const char* tag, const std::string& toolPath,
                            const std::string& command, const ToolSwitches& switches,
                            const std::string& archivePath, const std::string& firstExtra,
                            const std::string& secondExtra) {
    const std::string name = tag;
    bool result = false;
    std::string line;
    try {
        ProcessCommand commandLine(toolPath);
        commandLine.Layout(" ").Arg(command).Layout(" ");
        switches.AppendTo(commandLine);
        commandLine.Layout(" \"").Arg(archivePath).Layout("\" ");
        for (const std::string* extra : {&firstExtra, &secondExtra}) {
            if (HasVisibleCharacter(*extra)) commandLine.Layout(" ").QuotedArg(*extra);
        }
        line = commandLine.Render();

        LastOutput.clear();
        int32_t exitCode = ExitCodePreset;
        RunCommand(commandLine, SW_HIDE, LastOutput, exitCode);
        if (exitCode == 0) {
            result = true;
        } else {
            // A tool could echo its switches, so its output is masked as well.
            RunLogError("TQoltCompress." + name + " Command:[%s], ExitCode:[%d], RarMsg:[%s]",
                        {MaskSecret(line, ArchivePassword, SecretMask), exitCode,
                         MaskSecret(LastOutput, ArchivePassword, SecretMask)});
        }
    } catch (const std::exception& error) {
        RunLogError("TQoltCompress." + name + " Command:[%s], Message:[%s]",
                    {MaskSecret(line, ArchivePassword, SecretMask),
                     MaskSecret(error.what(), ArchivePassword, SecretMask)});
        result = false;
    }
    return result;
}

}  // namespace qolt
