#include "JpegStructure.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qolt {
namespace {

constexpr uint8_t MarkerPrefix = 0xFF;
constexpr uint8_t StartOfImage = 0xD8;
constexpr uint8_t EndOfImage = 0xD9;
constexpr uint8_t StartOfScan = 0xDA;
constexpr uint8_t Temporary = 0x01;

bool IsRestart(uint8_t code) {
    return code >= 0xD0 && code <= 0xD7;
}

// Markers that stand alone, without a length.
bool HasNoLength(uint8_t code) {
    return IsRestart(code) || code == Temporary || code == StartOfImage;
}

#if defined(__x86_64__)
// Thirty-two bytes at a time where the processor has AVX2; returns where the
// last whole step ended when it found nothing.
__attribute__((target("avx2"))) size_t SkipStuffedWide(const uint8_t* data, size_t size, size_t pos,
                                                       bool& found) {
    const __m256i prefix = _mm256_set1_epi8(static_cast<char>(MarkerPrefix));
    const __m256i zero = _mm256_setzero_si256();
    while (size - pos > 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos + 1));
        const auto hits = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_andnot_si256(_mm256_cmpeq_epi8(next, zero), _mm256_cmpeq_epi8(here, prefix))));
        if (hits != 0) {
            found = true;
            return pos + static_cast<size_t>(__builtin_ctz(hits));
        }
        pos += 32;
    }
    found = false;
    return pos;
}

bool ProcessorHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The next 0xFF at or after pos that is not followed by a stuffed zero, or
// size. Entropy-coded data holds a 0xFF about every 256 bytes, nearly always
// stuffed: many bytes at a time, each 0xFF is paired with the byte after it.
size_t NextUnstuffedPrefix(const uint8_t* data, size_t size, size_t pos) {
#if defined(__x86_64__)
    if (ProcessorHasAvx2()) {
        bool found;
        pos = SkipStuffedWide(data, size, pos, found);
        if (found) return pos;
    }
#endif
#if defined(__SSE2__)
    const __m128i prefix = _mm_set1_epi8(static_cast<char>(MarkerPrefix));
    const __m128i zero = _mm_setzero_si128();
    while (size - pos > 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + 1));
        const int hits = _mm_movemask_epi8(
            _mm_andnot_si128(_mm_cmpeq_epi8(next, zero), _mm_cmpeq_epi8(here, prefix)));
        if (hits != 0) return pos + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
        pos += 16;
    }
#endif
    for (; pos < size; ++pos)
        if (data[pos] == MarkerPrefix && (pos + 1 >= size || data[pos + 1] != 0)) return pos;
    return size;
}

// From pos inside entropy-coded data to the 0xFF that starts the marker
// ending it; size when the data runs out first.
size_t EndOfScanData(const uint8_t* data, size_t size, size_t pos) {
    while (pos < size) {
        size_t prefix = NextUnstuffedPrefix(data, size, pos);
        if (prefix >= size) return size;
        pos = prefix + 1;
        while (pos < size && data[pos] == MarkerPrefix) prefix = pos++;
        if (pos >= size) return size;
        const uint8_t code = data[pos];
        // A stuffed zero is data, a restart marker keeps the scan going.
        if (code == 0 || IsRestart(code)) {
            ++pos;
            continue;
        }
        return prefix;
    }
    return size;
}

}  // namespace

bool ReachesEndOfImage(const uint8_t* data, size_t size) {
    if (size < 2 || data[0] != MarkerPrefix || data[1] != StartOfImage) return false;
    size_t pos = 2;
    for (;;) {
        // A decoder skips whatever stands before the next 0xFF, then any fill bytes.
        const void* found =
            pos < size ? std::memchr(data + pos, MarkerPrefix, size - pos) : nullptr;
        if (!found) return false;
        pos = static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
        while (pos < size && data[pos] == MarkerPrefix) ++pos;
        if (pos >= size) return false;
        const uint8_t code = data[pos++];
        if (code == EndOfImage) return true;
        // 0xFF00 outside a scan is two stray bytes.
        if (code == 0 || HasNoLength(code)) continue;
        if (size - pos < 2) return false;
        const size_t length = size_t{data[pos]} << 8 | data[pos + 1];
        // A length below 2 covers only itself, as a decoder skips it.
        const size_t segment = length < 2 ? 2 : length;
        if (size - pos < segment) return false;
        pos += segment;
        if (code == StartOfScan) {
            pos = EndOfScanData(data, size, pos);
            if (pos >= size) return false;
        }
    }
}

}  // namespace qolt
