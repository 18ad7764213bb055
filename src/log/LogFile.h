#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qolt {

// The run log's file, as a descriptor. Opened for appending, never through a
// link in its last component, never a FIFO or device, never another user's
// file, readable by its owner only; truncated when asked. -1 when refused.
int OpenLogFile(const std::string& name, bool truncate);

// One write call, so that a line is never split between two appenders.
void WriteLogOnce(int fd, std::string_view bytes);

// To the disk now.
void FlushLogFile(int fd);
void CloseLogFile(int fd);

// None when the size cannot be read.
std::optional<uint64_t> LogFileSize(int fd);

void RemoveLogFile(const std::string& name);

// The debugger channel: standard error on POSIX, OutputDebugStringW on Windows.
void WriteToDebugger(std::string_view line);

}  // namespace qolt
