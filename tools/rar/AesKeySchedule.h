#pragma once
// The AES-256 key schedule as the AES instructions take it, for the x86 builds
// that use those instructions directly.

#include <immintrin.h>

#include <cstdint>

namespace qolt::aes_instructions {

constexpr int kRounds = 14;  // AES-256

// Each word XORed with every word before it: the chain of the schedule's step.
inline __attribute__((target("aes"))) __m128i PrefixXor(__m128i words) {
    __m128i shifted = _mm_slli_si128(words, 4);
    words = _mm_xor_si128(words, shifted);
    shifted = _mm_slli_si128(shifted, 4);
    words = _mm_xor_si128(words, shifted);
    shifted = _mm_slli_si128(shifted, 4);
    return _mm_xor_si128(words, shifted);
}

inline __attribute__((target("aes"))) __m128i NextEven(__m128i previous, __m128i assisted) {
    return _mm_xor_si128(PrefixXor(previous), _mm_shuffle_epi32(assisted, 0xff));
}

inline __attribute__((target("aes"))) __m128i NextOdd(__m128i even, __m128i previous) {
    const __m128i assisted = _mm_aeskeygenassist_si128(even, 0);
    return _mm_xor_si128(PrefixXor(previous), _mm_shuffle_epi32(assisted, 0xaa));
}

// rk holds kRounds + 1 round keys.
inline __attribute__((target("aes"))) void ExpandKey(const uint8_t* key, __m128i* rk) {
    rk[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    rk[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
    // The round constant must be an immediate, hence one line per step.
    rk[2] = NextEven(rk[0], _mm_aeskeygenassist_si128(rk[1], 0x01));
    rk[3] = NextOdd(rk[2], rk[1]);
    rk[4] = NextEven(rk[2], _mm_aeskeygenassist_si128(rk[3], 0x02));
    rk[5] = NextOdd(rk[4], rk[3]);
    rk[6] = NextEven(rk[4], _mm_aeskeygenassist_si128(rk[5], 0x04));
    rk[7] = NextOdd(rk[6], rk[5]);
    rk[8] = NextEven(rk[6], _mm_aeskeygenassist_si128(rk[7], 0x08));
    rk[9] = NextOdd(rk[8], rk[7]);
    rk[10] = NextEven(rk[8], _mm_aeskeygenassist_si128(rk[9], 0x10));
    rk[11] = NextOdd(rk[10], rk[9]);
    rk[12] = NextEven(rk[10], _mm_aeskeygenassist_si128(rk[11], 0x20));
    rk[13] = NextOdd(rk[12], rk[11]);
    rk[14] = NextEven(rk[12], _mm_aeskeygenassist_si128(rk[13], 0x40));
}

}  // namespace qolt::aes_instructions
