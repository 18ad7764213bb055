#include "Crc32.h"

#include "Crc32Variants.h"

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
    std::array<uint64_t, 2> By2048, By512, By256, By128;
};

std::array<uint64_t, 2> KeysFor(unsigned bits) {
    return {Reversed(PowerModP(63 + bits)), Reversed(PowerModP(bits - 1))};
}

const FoldKeys& Keys() {
    static const FoldKeys keys{KeysFor(2048), KeysFor(512), KeysFor(256), KeysFor(128)};
    return keys;
}

// Both 128-bit lanes of every 256-bit block of the message are 256 bytes
// before the ones they fold into, whatever the register's width.
constexpr size_t FoldBlock = 256;

__attribute__((target("avx512f,vpclmulqdq"))) __m512i Fold(__m512i block, __m512i keys,
                                                           __m512i next) {
    const __m512i high = _mm512_clmulepi64_epi128(block, keys, 0x00);
    const __m512i low = _mm512_clmulepi64_epi128(block, keys, 0x11);
    return _mm512_ternarylogic_epi64(high, low, next, 0x96);
}

__attribute__((target("avx2,vpclmulqdq"))) __m256i Fold(__m256i block, __m256i keys, __m256i next) {
    const __m256i high = _mm256_clmulepi64_epi128(block, keys, 0x00);
    const __m256i low = _mm256_clmulepi64_epi128(block, keys, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(high, low), next);
}

__attribute__((target("pclmul,sse4.1"))) __m128i Fold(__m128i block, __m128i keys, __m128i next) {
    const __m128i high = _mm_clmulepi64_si128(block, keys, 0x00);
    const __m128i low = _mm_clmulepi64_si128(block, keys, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

__attribute__((target("sse4.1"))) __m128i KeysIn128(const std::array<uint64_t, 2>& keys) {
    return _mm_set_epi64x(static_cast<long long>(keys[1]), static_cast<long long>(keys[0]));
}

// GCC 12's own broadcast and extract leave a lane unset that it then warns of.
__attribute__((target("avx512f"))) __m512i KeysIn512(const std::array<uint64_t, 2>& keys) {
    const auto low = static_cast<long long>(keys[0]), high = static_cast<long long>(keys[1]);
    return _mm512_set_epi64(high, low, high, low, high, low, high, low);
}

// The register's start state goes into the message's first four bytes.
__attribute__((target("sse4.1"))) __m128i StartState(uint32_t crc) {
    return _mm_cvtsi32_si128(static_cast<int>(~crc));
}

// The folded 16 bytes left over have the same CRC as all of the message,
// taken from a zero register: 0xffffffff in, as the library takes it.
__attribute__((target("sse4.1"))) uint32_t CrcOfFolded(__m128i last) {
    alignas(16) uint8_t folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), last);
    return LibraryCrc32(0xffffffff, folded, sizeof folded);
}

// Whole 256-byte blocks (at least two) through four 512-bit accumulators.
__attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1"))) uint32_t Fold512(uint32_t crc,
                                                                             const uint8_t* data,
                                                                             size_t size) {
    const FoldKeys& k = Keys();
    const __m512i by2048 = KeysIn512(k.By2048);
    const __m512i by512 = KeysIn512(k.By512);
    const __m128i by128 = KeysIn128(k.By128);
    __m512i acc[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) acc[i] = _mm512_loadu_si512(data + 64 * i);
    acc[0] = _mm512_xor_si512(acc[0], _mm512_zextsi128_si512(StartState(crc)));
    for (size_t at = FoldBlock; at < size; at += FoldBlock) {
#pragma GCC unroll 4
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
    return CrcOfFolded(last);
}

__attribute__((target("avx2"))) __m256i Load256(const uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The same through eight 256-bit accumulators, for processors with the wide
// carry-less multiply but without AVX-512 (AMD's Zen 3).
__attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1"))) uint32_t Fold256(uint32_t crc,
                                                                          const uint8_t* data,
                                                                          size_t size) {
    const FoldKeys& k = Keys();
    const __m256i by2048 = _mm256_broadcastsi128_si256(KeysIn128(k.By2048));
    const __m256i by256 = _mm256_broadcastsi128_si256(KeysIn128(k.By256));
    const __m128i by128 = KeysIn128(k.By128);
    __m256i acc[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) acc[i] = Load256(data + 32 * i);
    acc[0] = _mm256_xor_si256(acc[0], _mm256_zextsi128_si256(StartState(crc)));
    for (size_t at = FoldBlock; at < size; at += FoldBlock) {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) acc[i] = Fold(acc[i], by2048, Load256(data + at + 32 * i));
    }
    __m256i all = acc[0];
#pragma GCC unroll 8
    for (int i = 1; i < 8; ++i) all = Fold(all, by256, acc[i]);
    const __m128i last = Fold(_mm256_castsi256_si128(all), by128, _mm256_extracti128_si256(all, 1));
    return CrcOfFolded(last);
}

bool ProcessorHas(bool avx512) {
    return __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul") &&
           __builtin_cpu_supports("sse4.1") &&
           (avx512 ? __builtin_cpu_supports("avx512f") : __builtin_cpu_supports("avx2"));
}

// Whole blocks from the fold when there are two at least, the rest from the library.
template <uint32_t (*Folded)(uint32_t, const uint8_t*, size_t)>
uint32_t FoldedCrc32(uint32_t crc, const uint8_t* data, size_t size) {
    if (size < 2 * FoldBlock) return LibraryCrc32(crc, data, size);
    const size_t body = size & ~(FoldBlock - 1);
    return LibraryCrc32(Folded(crc, data, body), data + body, size - body);
}
#endif

std::vector<Crc32Variant> FindVariants() {
    std::vector<Crc32Variant> variants;
#ifdef QOLT_WIDE_CRC
    if (ProcessorHas(true)) variants.push_back({"512-bit fold", FoldedCrc32<Fold512>});
    if (ProcessorHas(false)) variants.push_back({"256-bit fold", FoldedCrc32<Fold256>});
#endif
    variants.push_back({"library", LibraryCrc32});
    return variants;
}

}  // namespace

const std::vector<Crc32Variant>& Crc32Variants() {
    static const std::vector<Crc32Variant> variants = FindVariants();
    return variants;
}

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
    static const Crc32Function fastest = Crc32Variants().front().Sum;
    return fastest(crc, data, size);
}

}  // namespace qolt
