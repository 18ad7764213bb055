#pragma once

#include <string>

#include "CheckSession.h"

namespace qolt {

// Each check returns true when the file passes; on false it has already
// appended its numbered entry. None of them changes a counter.
bool CheckTypeReadable(CheckSession& session, const std::string& path);
bool CheckFileSize(CheckSession& session, const std::string& path);
bool CheckProportion(CheckSession& session, const std::string& path);

// Runs the checks in order and adds 1 to exactly one counter.
void ClassifyPhoto(CheckSession& session, const std::string& path);

inline constexpr uint64_t MaxPhotoBytes = 1048576;

}  // namespace qolt
