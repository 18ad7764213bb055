#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "FileStatus.h"

namespace qolt {

// Path-based file services for the pack step, UTF-8 paths on every platform.
// Each failure leaves errno set (ENOENT for a missing name).

// Of the path itself (lstat-like) unless followLinks.
std::optional<FileStatus> StatusOfPath(const std::string& path, bool followLinks);

bool RemoveFile(const std::string& path);

// Renames from to to, replacing a file already there in one step.
bool MoveReplacing(const std::string& from, const std::string& to);

// Bytes the calling user may still write on the volume holding dir.
std::optional<uint64_t> FreeBytes(const std::string& dir);

// A regular file this user may start as a program (POSIX: the execute bit;
// Windows has none, so a file holding a program image).
bool MayExecute(const std::string& path);

// 0 when this user may create files in dir, else the errno of the refusal.
// Windows decides by ACL at the create, so there it is 0 for any folder.
int WriteAccessError(const std::string& dir);

}  // namespace qolt
