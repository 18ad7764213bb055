#pragma once

#include <string>

namespace qolt {

// Whether people beyond the file's owner may read or write the regular file at path (UTF-8):
// POSIX, any "other" mode bit; Windows, a DACL that lets Everyone, Users or Authenticated
// Users read or write it, or no DACL at all. False when the file is missing, is no regular
// file, or its permissions cannot be read.
bool OthersMayAccessFile(const std::string& path);

// What an administrator does to close the file to others, in words for the operator.
std::string CloseToOthersAdvice(const std::string& path);

}  // namespace qolt
