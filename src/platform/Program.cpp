/*
 * Asks the kernel for the running executable's path through /proc, and cuts the directory from it.
 */
#include "Program.h"

#include <unistd.h>

#include <vector>

#include "Path.h"

namespace qolt {

std::string ProgramFilePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink cuts a long path silently, so a full buffer is doubled and read again.
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::string ProgramDirectory() {
    return ExtractFileDir(ProgramFilePath());
}

}  // namespace qolt
