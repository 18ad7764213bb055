/*
 * Decrypts AES-256-CBC in place, either with 512-bit AES instructions or through the OpenSSL
 * wrapper; the choice is made once, in the constructor. Start expands the key if it changed and
 * puts the IV in Chain. Update saves the last cipher block as the next Chain, then decrypts from
 * the end of the buffer to its start. Start must come before the first Update.
 */
#include "AesCbcDecrypt.h"

#if defined(__x86_64__)
#include "AesKeySchedule.h"
#define QOLT_VECTOR_AES 1
#endif

#include <cstring>
#include <stdexcept>

#include "SecretText.h"

namespace qolt {
namespace {

#ifdef QOLT_VECTOR_AES
using aes_instructions::kRounds;

// The equivalent inverse cipher's schedule: the encryption keys in reverse,
// the inner ones through InvMixColumns, as AESDEC takes them.
__attribute__((target("aes"))) void ExpandDecryptionKey(const uint8_t* key, uint8_t* out) {
    __m128i rk[kRounds + 1];
    aes_instructions::ExpandKey(key, rk);
    auto* dk = reinterpret_cast<__m128i*>(out);
    dk[0] = rk[kRounds];
    // With 14 rounds, dk[1] comes from rk[13] and dk[13] from rk[1]; the two outer keys are copied
    // untransformed.
    for (int r = 1; r < kRounds; ++r) dk[r] = _mm_aesimc_si128(rk[kRounds - r]);
    dk[kRounds] = rk[0];
    WipeBytes(rk, sizeof rk);
}

__attribute__((target("aes"))) __m128i DecryptBlock(const __m128i* dk, __m128i block) {
    block = _mm_xor_si128(block, dk[0]);
    for (int r = 1; r < kRounds; ++r) block = _mm_aesdec_si128(block, dk[r]);
    return _mm_aesdeclast_si128(block, dk[kRounds]);
}

// From the last block back to the first: each plain block needs the cipher
// block before it, which a forward pass in place would already have replaced.
__attribute__((target("aes,vaes,avx512f"))) void DecryptBackwards(const uint8_t* keys,
                                                                  uint8_t* data, size_t blocks,
                                                                  __m128i iv) {
    const auto* dk = reinterpret_cast<const __m128i*>(keys);
    __m512i wide[kRounds + 1];
    // Each round key is repeated in all four 128-bit parts of a register, so one instruction
    // serves four blocks.
    for (int r = 0; r <= kRounds; ++r) wide[r] = _mm512_maskz_broadcast_i32x4(0xffff, dk[r]);
    size_t i = blocks;
    // Sixteen blocks a step, four to a register, while a block precedes them.
    while (i >= 17) {
        uint8_t* at = data + 16 * (i - 16);
        __m512i c[4], p[4];
        for (int k = 0; k < 4; ++k) {
            c[k] = _mm512_loadu_si512(at + 64 * k);
            // The preceding cipher blocks, read one block lower. All loads of a step come before
            // its stores, which overwrite most of these same bytes.
            p[k] = _mm512_loadu_si512(at + 64 * k - 16);
            c[k] = _mm512_xor_si512(c[k], wide[0]);
        }
#pragma GCC unroll 13
        for (int r = 1; r < kRounds; ++r) {
            for (int k = 0; k < 4; ++k) c[k] = _mm512_aesdec_epi128(c[k], wide[r]);
        }
        for (int k = 0; k < 4; ++k) {
            c[k] = _mm512_aesdeclast_epi128(c[k], wide[kRounds]);
            _mm512_storeu_si512(at + 64 * k, _mm512_xor_si512(c[k], p[k]));
        }
        i -= 16;
    }
    while (i > 0) {
        --i;
        uint8_t* at = data + 16 * i;
        const __m128i before =
            i > 0 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 16)) : iv;
        const __m128i plain =
            DecryptBlock(dk, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_xor_si128(plain, before));
    }
}

// All three features are needed, since DecryptBackwards is compiled for them and would fault on a
// processor without one.
bool ProcessorHasVectorAes() {
    return __builtin_cpu_supports("aes") && __builtin_cpu_supports("vaes") &&
           __builtin_cpu_supports("avx512f");
}
#else
bool ProcessorHasVectorAes() {
    return false;
}
#endif

}  // namespace

AesCbcDecrypt::AesCbcDecrypt() : Vector(ProcessorHasVectorAes()) {}

AesCbcDecrypt::~AesCbcDecrypt() {
    WipeBytes(Key.data(), Key.size());
    WipeBytes(RoundKeys, sizeof RoundKeys);
    WipeBytes(Chain, sizeof Chain);
}

bool AesCbcDecrypt::UsesVectorAes() {
    return ProcessorHasVectorAes();
}

void AesCbcDecrypt::Start(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 16>& iv) {
    if (!Vector) {
        Fallback.StartDecrypt(key, iv);
        return;
    }
#ifdef QOLT_VECTOR_AES
    if (!Keyed || std::memcmp(Key.data(), key.data(), key.size()) != 0) {
        ExpandDecryptionKey(key.data(), RoundKeys);
        Key = key;
        Keyed = true;
    }
#endif
    // Reset even when the key is unchanged, so that each Start begins a new chain.
    std::memcpy(Chain, iv.data(), sizeof Chain);
}

void AesCbcDecrypt::Update(uint8_t* data, size_t size) {
    if (size % 16 != 0) throw std::invalid_argument("AES input is not whole blocks");
    if (!Vector) {
        Fallback.Update(data, data, size);
        return;
    }
    // An empty update must leave Chain alone; the copy below would otherwise read 16 bytes before
    // the buffer.
    if (size == 0) return;
#ifdef QOLT_VECTOR_AES
    // The order matters: take the old chain value, save the last cipher block over it, and only
    // then decrypt, which destroys that block in the buffer.
    const __m128i iv = _mm_load_si128(reinterpret_cast<const __m128i*>(Chain));
    std::memcpy(Chain, data + size - 16, sizeof Chain);
    DecryptBackwards(RoundKeys, data, size / 16, iv);
#endif
}

}  // namespace qolt
