#include "Crc32.h"

#if QOLT_HAVE_LIBDEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>
#endif

namespace qolt {

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
    if (size == 0) return crc;
#if QOLT_HAVE_LIBDEFLATE
    // Several times zlib's pace: the check reads every photo whole.
    return libdeflate_crc32(crc, data, size);
#else
    return static_cast<uint32_t>(crc32_z(crc, data, size));
#endif
}

}  // namespace qolt
