/*
 * Writes header fields by appending to a string and reads them back through ByteCursor, lowest
 * bits first in both directions. VintLength repeats PutVint's loop, so it gives the exact number
 * of bytes PutVint appends. The cursor keeps Pos at or below Size, so Left() cannot wrap.
 */
#include "Vint.h"

namespace qolt {

size_t VintLength(uint64_t value) {
    size_t n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

void PutVint(std::string& out, uint64_t value) {
    // Seven bits per byte, with the high bit set while more follow: 300 becomes 0xAC 0x02.
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutBytes(std::string& out, const uint8_t* data, size_t size) {
    out.append(reinterpret_cast<const char*>(data), size);
}

// Unlike the other reads, a failed one may leave the cursor moved and value partly filled.
bool ByteCursor::Vint(uint64_t& value) {
    value = 0;
    for (int i = 0; i < 10; ++i) {
        if (Pos >= Size) return false;
        const uint8_t b = Data[Pos++];
        // The tenth byte may only carry the top bit of a 64-bit value.
        if (i == 9 && (b & 0x7E) != 0) return false;
        value |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
        if ((b & 0x80) == 0) return true;
    }
    return false;
}

bool ByteCursor::U32(uint32_t& value) {
    if (Left() < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(Data[Pos + i]) << (8 * i);
    Pos += 4;
    return true;
}

bool ByteCursor::U64(uint64_t& value) {
    if (Left() < 8) return false;
    value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(Data[Pos + i]) << (8 * i);
    Pos += 8;
    return true;
}

bool ByteCursor::Byte(uint8_t& value) {
    if (Left() < 1) return false;
    value = Data[Pos++];
    return true;
}

bool ByteCursor::Bytes(size_t size, const uint8_t*& where) {
    // Comparing with Left() avoids Pos + size, which could overflow for a huge size.
    if (Left() < size) return false;
    where = Data + Pos;
    Pos += size;
    return true;
}

bool ByteCursor::Skip(uint64_t size) {
    if (Left() < size) return false;
    // The cast loses nothing, as size is at most Left() here.
    Pos += static_cast<size_t>(size);
    return true;
}

}  // namespace qolt
