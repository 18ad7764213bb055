/*
 * Manages a growable byte buffer whose memory is freed in one place, Release, which wipes it
 * first. Assign and Append get their room from Reserve, and copying goes through Assign, while
 * moving hands the buffer itself over. An object without a buffer has Bytes null and both counts
 * zero.
 */
#include "SecretText.h"

#include <cstring>
#include <utility>

namespace qolt {

SecretText::SecretText(std::string_view text) {
    Assign(text.data(), text.size());
}

SecretText::SecretText(const std::string& text) {
    Assign(text.data(), text.size());
}

SecretText::SecretText(const char* text) {
    if (text) Assign(text, std::strlen(text));
}

SecretText::SecretText(const SecretText& other) {
    Assign(other.Data(), other.Length);
}

SecretText& SecretText::operator=(const SecretText& other) {
    if (this != &other) Assign(other.Data(), other.Length);
    return *this;
}

// Leaves other without a buffer, so only one object ever frees it.
SecretText::SecretText(SecretText&& other) noexcept
    : Bytes(std::exchange(other.Bytes, nullptr)),
      Length(std::exchange(other.Length, 0)),
      Capacity(std::exchange(other.Capacity, 0)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        Release();
        Bytes = std::exchange(other.Bytes, nullptr);
        Length = std::exchange(other.Length, 0);
        Capacity = std::exchange(other.Capacity, 0);
    }
    return *this;
}

SecretText::~SecretText() {
    Release();
}

void SecretText::Release() {
    // Wipes the full Capacity, not just the Length bytes in use.
    WipeBytes(Bytes, Capacity);
    delete[] Bytes;
    Bytes = nullptr;
    Length = 0;
    Capacity = 0;
}

void SecretText::Reserve(size_t capacity) {
    if (capacity <= Capacity) return;
    // Grown by copying into a fresh buffer: realloc could leave the old bytes unwiped.
    char* grown = new char[capacity];
    if (Length > 0) std::memcpy(grown, Bytes, Length);
    // Release zeroes Length, so it is saved first.
    const size_t length = Length;
    Release();
    Bytes = grown;
    Length = length;
    Capacity = capacity;
}

void SecretText::Assign(const char* data, size_t size) {
    if (size > Capacity) {
        // Releasing first sets Length to 0, so Reserve has no old text to copy.
        Release();
        Reserve(size < 64 ? 64 : size);
    }
    // data may point into this same buffer: memmove copes with the overlap, and such a range is
    // never longer than Capacity, so it was not released above.
    if (size > 0) std::memmove(Bytes, data, size);
    // Clears what a longer earlier text left behind: 3 bytes put into a buffer of 64 wipe bytes 3
    // to 63.
    WipeBytes(Bytes + size, Capacity - size);
    Length = size;
}

void SecretText::Append(char c) {
    // Also true for an object without a buffer; capacity then goes 64, 128, 256.
    if (Length == Capacity) Reserve(Capacity < 64 ? 64 : Capacity * 2);
    Bytes[Length++] = c;
}

void SecretText::PopBack() {
    if (Length == 0) return;
    Bytes[--Length] = 0;
}

void SecretText::Clear() {
    // Unlike Release, this keeps the buffer for the next text.
    WipeBytes(Bytes, Capacity);
    Length = 0;
}

}  // namespace qolt
