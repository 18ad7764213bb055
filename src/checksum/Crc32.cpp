#include "Crc32.h"

#if QOLT_HAVE_LIBDEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>
#endif

#if defined(__x86_64__)
#include <immintrin.h>
#define QOLT_WIDE_CRC 1
#endif

#include <array>

namespace qolt {
namespace {

uint32_t LibraryCrc32(uint32_t crc, const uint8_t* data, size_t size) {
    if (size == 0) return crc;
#if QOLT_HAVE_LIBDEFLATE
    return libdeflate_crc32(crc, data, size);
#else
    return static_cast<uint32_t>(crc32_z(crc, data, size));
#endif
}

#ifdef QOLT_WIDE_CRC
// Folding: a 128-bit block of the bit-reflected message, D bits before the
// block it is folded into, is replaced by its high half times x^(63+D) mod P
// plus its low half times x^(D-1) mod P, each as one carry-less multiply;
// the remainder mod P, and so the CRC, stays the same. The constants are
// worked out once from the polynomial, bit-reversed as the reflected data is.
uint64_t Reversed(uint64_t value) {
    uint64_t out = 0;
    for (int bit = 0; bit < 64; ++bit) out |= ((value >> bit) & 1) << (63 - bit);
    return out;
}

uint64_t PowerModP(unsigned exponent) {
    uint64_t r = 1;
    for (unsigned i = 0; i < exponent; ++i) {
        r <<= 1;
        if (r >> 32) r ^= 0x104C11DB7;
    }
    return r;
}

struct FoldKeys {
    std::array<uint64_t, 2> By2048, By512, By128;
};

std::array<uint64_t, 2> KeysFor(unsigned bits) {
    return {Reversed(PowerModP(63 + bits)), Reversed(PowerModP(bits - 1))};
}

const FoldKeys& Keys() {
    static const FoldKeys keys{KeysFor(2048), KeysFor(512), KeysFor(128)};
    return keys;
}

__attribute__((target("avx512f,vpclmulqdq"))) __m512i Fold(__m512i block, __m512i keys,
                                                           __m512i next) {
    const __m512i high = _mm512_clmulepi64_epi128(block, keys, 0x00);
    const __m512i low = _mm512_clmulepi64_epi128(block, keys, 0x11);
    return _mm512_ternarylogic_epi64(high, low, next, 0x96);
}

__attribute__((target("pclmul,sse4.1"))) __m128i Fold(__m128i block, __m128i keys, __m128i next) {
    const __m128i high = _mm_clmulepi64_si128(block, keys, 0x00);
    const __m128i low = _mm_clmulepi64_si128(block, keys, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// Whole 256-byte blocks (at least two) through four 512-bit accumulators;
// the folded 16 bytes left over have the same CRC as all of it.
__attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1"))) uint32_t WideCrc32(uint32_t crc,
                                                                               const uint8_t* data,
                                                                               size_t size) {
    const FoldKeys& k = Keys();
    const __m512i by2048 =
        _mm512_set_epi64(static_cast<long long>(k.By2048[1]), static_cast<long long>(k.By2048[0]),
                         static_cast<long long>(k.By2048[1]), static_cast<long long>(k.By2048[0]),
                         static_cast<long long>(k.By2048[1]), static_cast<long long>(k.By2048[0]),
                         static_cast<long long>(k.By2048[1]), static_cast<long long>(k.By2048[0]));
    const __m512i by512 =
        _mm512_set_epi64(static_cast<long long>(k.By512[1]), static_cast<long long>(k.By512[0]),
                         static_cast<long long>(k.By512[1]), static_cast<long long>(k.By512[0]),
                         static_cast<long long>(k.By512[1]), static_cast<long long>(k.By512[0]),
                         static_cast<long long>(k.By512[1]), static_cast<long long>(k.By512[0]));
    const __m128i by128 =
        _mm_set_epi64x(static_cast<long long>(k.By128[1]), static_cast<long long>(k.By128[0]));
    __m512i acc[4];
    for (int i = 0; i < 4; ++i) acc[i] = _mm512_loadu_si512(data + 64 * i);
    // The register's start state goes into the message's first four bytes.
    acc[0] =
        _mm512_xor_si512(acc[0], _mm512_castsi128_si512(_mm_cvtsi32_si128(static_cast<int>(~crc))));
    for (size_t at = 256; at < size; at += 256) {
        for (int i = 0; i < 4; ++i)
            acc[i] = Fold(acc[i], by2048, _mm512_loadu_si512(data + at + 64 * i));
    }
    __m512i all = Fold(acc[0], by512, acc[1]);
    all = Fold(all, by512, acc[2]);
    all = Fold(all, by512, acc[3]);
    __m128i last = _mm512_maskz_extracti32x4_epi32(0xf, all, 0);
    last = Fold(last, by128, _mm512_maskz_extracti32x4_epi32(0xf, all, 1));
    last = Fold(last, by128, _mm512_maskz_extracti32x4_epi32(0xf, all, 2));
    last = Fold(last, by128, _mm512_maskz_extracti32x4_epi32(0xf, all, 3));
    alignas(16) uint8_t folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), last);
    // From a zero register: 0xffffffff in, as the library takes it.
    return LibraryCrc32(0xffffffff, folded, sizeof folded);
}

bool ProcessorFoldsWide() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq") &&
           __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}
#endif

}  // namespace

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
#ifdef QOLT_WIDE_CRC
    static const bool wide = ProcessorFoldsWide();
    constexpr size_t kWideFrom = 512;
    if (wide && size >= kWideFrom) {
        const size_t body = size & ~size_t{255};
        crc = WideCrc32(crc, data, body);
        return LibraryCrc32(crc, data + body, size - body);
    }
#endif
    return LibraryCrc32(crc, data, size);
}

}  // namespace qolt
