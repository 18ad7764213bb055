/*
 * Keeps the whole archive in one growing string; WriteAt may only overwrite bytes that are already
 * in it.
 */
#include "OutputSink.h"

#include <cstring>

namespace qolt {

bool MemorySink::Write(const void* data, size_t size) {
    Bytes.append(static_cast<const char*>(data), size);
    return true;
}

bool MemorySink::WriteAt(uint64_t offset, const void* data, size_t size) {
    // Subtracting after the first test keeps offset + size from wrapping around.
    if (offset > Bytes.size() || size > Bytes.size() - offset) {
        Error = "write outside the archive";
        return false;
    }
    std::memcpy(Bytes.data() + offset, data, size);
    return true;
}

}  // namespace qolt
