/*
 * Turns bytes into lower-case hex and back for comparisons, and makes repeatable filler data from
 * a seed.
 */
#include "TestBytes.h"

#include <stdexcept>

namespace qolt::test {

std::string Hex(const uint8_t* data, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

std::vector<uint8_t> Unhex(const std::string& hex) {
    if (hex.size() % 2) throw std::invalid_argument("odd hex");
    std::vector<uint8_t> out;
    for (size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string PseudoRandomBytes(size_t size, int seed) {
    std::string s(size, '\0');
    uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        // Takes the top byte because the low bits of such a generator repeat after a few steps;
        // the lowest one just alternates.
        c = static_cast<char>(x >> 24);
    }
    return s;
}

}  // namespace qolt::test
