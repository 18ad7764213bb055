#pragma once

#include <cstdint>
#include <string>

#include "packer/ProcessCommand.h"
#include "packer/ToolSwitches.h"

namespace qolt {

// The show-window value the tools are run with; the runner ignores it.
inline constexpr int SW_HIDE = 0;

// " -m3  -hp<password> -rr5p " followed by " -r -ep1 " or " -ep ".
ToolSwitches ArchiverSwitches(const std::string& password, bool recurse);
// " -hp<password>".
ToolSwitches TestSwitches(const std::string& password);

// Packs a folder into a password-protected RAR archive with bin/rar and tests it
// with bin/unrar. A failed tool run returns false and writes one run-log line with
// the password masked; the exit code alone decides.
class TQoltCompress {
  public:
    // The password goes into both switch texts and is never changed.
    explicit TQoltCompress(std::string archivePassword);

    // ToolDir = programDir (with a final "/") + "bin/"; the tools are not looked at.
    void SetPath(const std::string& programDir);
    bool Compress(std::string folderPath, const std::string& archivePath, bool recurse);
    bool ArchiveAndTest(const std::string& command, const ToolSwitches& switches,
                        const std::string& archivePath, const std::string& folderPath);
    bool TestArchive(const std::string& archivePath, const std::string& name);
    bool RunRar(const std::string& command, const ToolSwitches& switches,
                const std::string& archivePath, const std::string& folderPath);
    bool RunUnRar(const std::string& command, const ToolSwitches& switches,
                  const std::string& archivePath, const std::string& destPath,
                  const std::string& fileMask);
    bool RunCommand(const ProcessCommand& commandLine, int showWindow, std::string& output,
                    int32_t& exitCode);

    std::string ToolDir;
    std::string RarPath;
    std::string UnRarPath;
    std::string LastOutput;

  private:
    // One tool run; tag is "Rar" or "UnRar" in the log line.
    bool RunTool(const char* tag, const std::string& toolPath, const std::string& command,
                 const ToolSwitches& switches, const std::string& archivePath,
                 const std::string& firstExtra, const std::string& secondExtra);

    const std::string ArchivePassword;
};

}  // namespace qolt
