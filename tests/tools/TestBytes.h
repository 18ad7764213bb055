#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qolt::test {

std::string Hex(const uint8_t* data, size_t size);
template <typename T>
std::string Hex(const T& bytes) {
    return Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
std::vector<uint8_t> Unhex(const std::string& hex);

// Deterministic bytes that look random enough to defeat any accidental pattern.
std::string PseudoRandomBytes(size_t size, int seed);

}  // namespace qolt::test
