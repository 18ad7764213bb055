#pragma once

#include <algorithm>
#include <array>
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

// A key or block of N bytes from its hex.
template <size_t N>
std::array<uint8_t, N> UnhexArray(const std::string& hex) {
    const std::vector<uint8_t> bytes = Unhex(hex);
    std::array<uint8_t, N> out{};
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
    return out;
}

// Deterministic bytes that look random enough to defeat any accidental pattern.
std::string PseudoRandomBytes(size_t size, int seed);

}  // namespace qolt::test
