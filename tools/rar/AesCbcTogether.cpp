#include "AesCbcTogether.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QOLT_AES_INSTRUCTIONS 1
#endif
#include <openssl/crypto.h>

#include <algorithm>
#include <stdexcept>

#include "AesCbc.h"

namespace qolt {
namespace {

#ifdef QOLT_AES_INSTRUCTIONS
constexpr int kLanes = 8;
constexpr int kRounds = 14;  // AES-256

struct Lane {
    uint8_t* Data;
    size_t Blocks;
    __m128i Chain;
};

// The AES-256 key schedule as the AES instructions take it.
__attribute__((target("aes"))) __m128i NextEven(__m128i previous, __m128i assisted) {
    assisted = _mm_shuffle_epi32(assisted, 0xff);
    __m128i shifted = _mm_slli_si128(previous, 4);
    previous = _mm_xor_si128(previous, shifted);
    shifted = _mm_slli_si128(shifted, 4);
    previous = _mm_xor_si128(previous, shifted);
    shifted = _mm_slli_si128(shifted, 4);
    previous = _mm_xor_si128(previous, shifted);
    return _mm_xor_si128(previous, assisted);
}

__attribute__((target("aes"))) __m128i NextOdd(__m128i even, __m128i previous) {
    const __m128i assisted = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(even, 0), 0xaa);
    __m128i shifted = _mm_slli_si128(previous, 4);
    previous = _mm_xor_si128(previous, shifted);
    shifted = _mm_slli_si128(shifted, 4);
    previous = _mm_xor_si128(previous, shifted);
    shifted = _mm_slli_si128(shifted, 4);
    previous = _mm_xor_si128(previous, shifted);
    return _mm_xor_si128(previous, assisted);
}

__attribute__((target("aes"))) void ExpandKey(const uint8_t* key, __m128i* rk) {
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

// blocks steps of N chains side by side; every lane has at least that many left.
template <int N>
__attribute__((target("aes"))) void RunLanes(const __m128i* rk, Lane* lanes, size_t blocks) {
    __m128i chain[N];
    uint8_t* data[N];
    for (int i = 0; i < N; ++i) {
        chain[i] = lanes[i].Chain;
        data[i] = lanes[i].Data;
    }
    for (size_t b = 0; b < blocks; ++b) {
        for (int i = 0; i < N; ++i) {
            const __m128i plain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data[i]));
            chain[i] = _mm_xor_si128(_mm_xor_si128(plain, chain[i]), rk[0]);
        }
#pragma GCC unroll 13
        for (int r = 1; r < kRounds; ++r) {
            const __m128i roundKey = rk[r];
            for (int i = 0; i < N; ++i) chain[i] = _mm_aesenc_si128(chain[i], roundKey);
        }
        for (int i = 0; i < N; ++i) {
            chain[i] = _mm_aesenclast_si128(chain[i], rk[kRounds]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(data[i]), chain[i]);
            data[i] += 16;
        }
    }
    for (int i = 0; i < N; ++i) {
        lanes[i].Chain = chain[i];
        lanes[i].Data = data[i];
        lanes[i].Blocks -= blocks;
    }
}

__attribute__((target("aes"))) void RunSome(const __m128i* rk, Lane* lanes, int count,
                                            size_t blocks) {
    switch (count) {
        case 1:
            return RunLanes<1>(rk, lanes, blocks);
        case 2:
            return RunLanes<2>(rk, lanes, blocks);
        case 3:
            return RunLanes<3>(rk, lanes, blocks);
        case 4:
            return RunLanes<4>(rk, lanes, blocks);
        case 5:
            return RunLanes<5>(rk, lanes, blocks);
        case 6:
            return RunLanes<6>(rk, lanes, blocks);
        case 7:
            return RunLanes<7>(rk, lanes, blocks);
        default:
            return RunLanes<kLanes>(rk, lanes, blocks);
    }
}

__attribute__((target("aes"))) void EncryptWithAesInstructions(const std::array<uint8_t, 32>& key,
                                                               CbcMessage* messages, size_t count) {
    __m128i rk[kRounds + 1];
    ExpandKey(key.data(), rk);
    Lane lanes[kLanes];
    int active = 0;
    size_t next = 0;
    for (;;) {
        // A finished chain's lane goes to the next message at once.
        while (active < kLanes && next < count) {
            const CbcMessage& m = messages[next++];
            if (m.Size == 0) continue;
            lanes[active++] = {m.Data, m.Size / 16,
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.Iv.data()))};
        }
        if (active == 0) break;
        size_t step = lanes[0].Blocks;
        for (int i = 1; i < active; ++i) step = std::min(step, lanes[i].Blocks);
        RunSome(rk, lanes, active, step);
        int kept = 0;
        for (int i = 0; i < active; ++i) {
            if (lanes[i].Blocks > 0) lanes[kept++] = lanes[i];
        }
        active = kept;
    }
    OPENSSL_cleanse(rk, sizeof rk);
}
#endif

}  // namespace

void EncryptCbcTogether(const std::array<uint8_t, 32>& key, CbcMessage* messages, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (messages[i].Size % 16 != 0)
            throw std::invalid_argument("AES input is not whole blocks");
    }
#ifdef QOLT_AES_INSTRUCTIONS
    if (__builtin_cpu_supports("aes")) return EncryptWithAesInstructions(key, messages, count);
#endif
    AesCbc aes;
    for (size_t i = 0; i < count; ++i) {
        aes.StartEncrypt(key, messages[i].Iv);
        aes.Update(messages[i].Data, messages[i].Data, messages[i].Size);
    }
}

}  // namespace qolt
