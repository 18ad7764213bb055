#include "checksum/Crc32.h"

#include "checksum/Crc32Variants.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace qolt {
namespace {

std::vector<uint8_t> RandomBytes(size_t size) {
    std::mt19937 random(11);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

// Blocks of 256 bytes are folded with the wide carry-less multiply where the
// processor has it: each way this processor can run gives zlib's CRC for every
// size around those blocks, every start value and any alignment, and carried
// on across calls.
TEST(Crc32, EveryVariantIsZlibsForEverySizeStartAndAlignment) {
    const std::vector<uint8_t> bytes = RandomBytes((1 << 20) + 64);
    const uint8_t* data = bytes.data();
    for (const Crc32Variant& variant : Crc32Variants()) {
        SCOPED_TRACE(variant.Name);
        for (const size_t size : {0, 1, 15, 255, 256, 257, 511, 512, 513, 767, 768, 769, 1023, 1024,
                                  4096, 65536 + 17, 170000, 1 << 20}) {
            for (const size_t offset : {0, 1, 13, 64}) {
                for (const uint32_t start : {0u, 1u, 0xffffffffu, 0x12345678u}) {
                    EXPECT_EQ(variant.Sum(start, data + offset, size),
                              crc32_z(start, data + offset, size))
                        << size << " at " << offset << " from " << start;
                }
            }
        }
        uint32_t pieces = 0;
        for (size_t at = 0; at < (1 << 20); at += 70001)
            pieces = variant.Sum(pieces, data + at, std::min<size_t>(70001, (1 << 20) - at));
        EXPECT_EQ(pieces, crc32_z(0, data, 1 << 20));
        EXPECT_EQ(variant.Sum(0, reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
    }
}

// The fastest way is the one used, and the library's is always there.
TEST(Crc32, UsesTheFirstVariant) {
    const std::vector<uint8_t> bytes = RandomBytes(4096 + 3);
    ASSERT_FALSE(Crc32Variants().empty());
    EXPECT_STREQ(Crc32Variants().back().Name, "library");
    EXPECT_EQ(Crc32(7, bytes.data(), bytes.size()),
              Crc32Variants().front().Sum(7, bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace qolt
