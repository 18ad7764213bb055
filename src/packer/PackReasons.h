#pragma once

#include <cstdint>
#include <string>

#include "packer/PicCompress.h"

namespace qolt {

// What a failed tool run is judged against when telling the operator why.
struct PackPlace {
    std::string Folder;        // the photo folder, ending with "/"
    std::string ArchiveDir;    // the folder that holds the archive, ending with "/"
    std::string ArchiverPath;  // bin/rar
    std::string TesterPath;    // bin/unrar
    uint64_t PhotoBytes = 0;
};

// Why the archive could not be made or did not pass its test, in Chinese, from
// the failed run and from what the file system says now: a missing or unusable
// tool (naming its path), a vanished folder, a folder that cannot be written, a
// full disk, a test that found damage or ran out of time, or the exit code.
std::string ToolFailureReason(const ToolFailure& failure, const PackPlace& place);

// The run's other reasons and notices, in Chinese.
std::string CancelledReason(bool archiveMade);
std::string FolderChangedReason();
std::string FolderMissingReason(const std::string& folder);
std::string CannotWriteReason(const std::string& archiveDir, int error);
std::string PasswordTooShortReason();
std::string PasswordWithLineBreakReason();
std::string EarlierArchiveKeptNotice(const std::string& archivePath);
std::string EarlierArchiveAsideNotice(const std::string& asidePath, const std::string& archivePath);
// A run that was killed left the earlier archive aside; this run put it back.
std::string LeftoverPutBackNotice(const std::string& archivePath);
// ... and removed the unconfirmed archive that run had left under the name.
std::string LeftoverReplacedNotice(const std::string& archivePath);
std::string PasswordFileOpenToOthersNotice(const std::string& file);

}  // namespace qolt
