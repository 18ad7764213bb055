/*
 * Holds the numbers of the RAR 5.0 format that archive code compares and masks against:
 * signatures, block types, flag bits and extra record types.
 */
#pragma once

#include <cstdint>

namespace qolt::rar5 {

// The two signatures part at the seventh byte, 01 against 00, so seven bytes are enough to tell
// them apart.
inline constexpr uint8_t Signature[8] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};
inline constexpr uint8_t Rar4Signature[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};

enum HeaderType : uint64_t {
    MainHeader = 1,
    FileHeader = 2,
    ServiceHeader = 3,
    EncryptionHeader = 4,
    EndHeader = 5,
};

// These two flags belong to the block itself; the sets below count only within their own header or
// record, so the same bits recur.
inline constexpr uint64_t HasExtraArea = 0x0001;
inline constexpr uint64_t HasDataArea = 0x0002;

inline constexpr uint64_t FileIsDirectory = 0x0001;
inline constexpr uint64_t FileHasMtime = 0x0002;
inline constexpr uint64_t FileHasCrc = 0x0004;
inline constexpr uint64_t FileSizeUnknown = 0x0008;

inline constexpr uint64_t ArchiveIsVolume = 0x0001;
inline constexpr uint64_t ArchiveHasVolumeNumber = 0x0002;

inline constexpr uint64_t EncryptionHasCheck = 0x0001;
inline constexpr uint64_t EncryptionTweaked = 0x0002;

enum FileRecord : uint64_t {
    EncryptionRecord = 0x01,
    HashRecord = 0x02,
    TimeRecord = 0x03,
    RedirectionRecord = 0x05,
};

inline constexpr uint32_t WindowsArchiveAttribute = 0x20;
inline constexpr uint32_t WindowsDirectoryAttribute = 0x10;

// A header size vint has at most 3 bytes, so no header reaches 2 MiB.
inline constexpr uint64_t MaxHeaderSize = (uint64_t{1} << 21) - 1;

// Next multiple of the AES block size: 16 stays 16, 17 becomes 32.
inline uint64_t RoundUp16(uint64_t n) {
    return (n + 15) & ~uint64_t{15};
}

}  // namespace qolt::rar5
