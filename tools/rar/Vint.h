#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qolt {

// Little-endian base-128 integers and fixed-width fields as RAR 5.0 headers use them.
size_t VintLength(uint64_t value);
void PutVint(std::string& out, uint64_t value);
void PutU32(std::string& out, uint32_t value);
void PutBytes(std::string& out, const uint8_t* data, size_t size);

// Reads fields from one header without ever stepping past its end.
class ByteCursor {
  public:
    ByteCursor(const uint8_t* data, size_t size) : Data(data), Size(size) {}

    // A vint of at most 10 bytes; non-shortest forms are accepted.
    [[nodiscard]] bool Vint(uint64_t& value);
    [[nodiscard]] bool U32(uint32_t& value);
    [[nodiscard]] bool U64(uint64_t& value);
    [[nodiscard]] bool Byte(uint8_t& value);
    // Points at the next size bytes and moves past them.
    [[nodiscard]] bool Bytes(size_t size, const uint8_t*& where);
    [[nodiscard]] bool Skip(uint64_t size);

    size_t Offset() const { return Pos; }
    size_t Left() const { return Size - Pos; }

  private:
    const uint8_t* Data;
    size_t Size;
    size_t Pos = 0;
};

}  // namespace qolt
