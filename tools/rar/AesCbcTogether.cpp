/*
 * Encrypts many separate CBC messages in place under one key. Within a message each block needs
 * the cipher block before it, so the speed comes from running up to eight messages side by side,
 * one per lane. The scheduler fills free lanes, runs them all for as many blocks as the shortest
 * has left, drops the finished ones and repeats. Without AES instructions the messages go through
 * AesCbc one after another. Message buffers must not overlap, as their blocks are written in
 * turns.
 */
#include "AesCbcTogether.h"

#if defined(__x86_64__) || defined(__i386__)
#include "AesKeySchedule.h"
#define QOLT_AES_INSTRUCTIONS 1
#endif
#include <openssl/crypto.h>

#include <algorithm>
#include <stdexcept>

#include "AesCbc.h"

namespace qolt {
namespace {

#ifdef QOLT_AES_INSTRUCTIONS
using aes_instructions::ExpandKey;
using aes_instructions::kRounds;
constexpr int kLanes = 8;

// The unfinished rest of one message: where its next block lies, how many blocks remain, and the
// cipher block (at first the IV) to mix into the next one.
struct Lane {
    uint8_t* Data;
    size_t Blocks;
    __m128i Chain;
};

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
            // One round is applied to all lanes before the next round. The lanes do not depend on
            // each other, so the processor can overlap these instructions instead of waiting for
            // each result.
            for (int i = 0; i < N; ++i) chain[i] = _mm_aesenc_si128(chain[i], roundKey);
        }
        for (int i = 0; i < N; ++i) {
            chain[i] = _mm_aesenclast_si128(chain[i], rk[kRounds]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(data[i]), chain[i]);
            data[i] += 16;
        }
    }
    // Written back so that a lane can go on later in a run with a different number of lanes.
    for (int i = 0; i < N; ++i) {
        lanes[i].Chain = chain[i];
        lanes[i].Data = data[i];
        lanes[i].Blocks -= blocks;
    }
}

__attribute__((target("aes"))) void RunSome(const __m128i* rk, Lane* lanes, int count,
                                            size_t blocks) {
    // The lane count is a template argument, so the run-time count picks one of eight fixed
    // versions; the caller passes 1 to 8.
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
            // An empty message would bring the common step down to zero and cost a pass that
            // encrypts nothing.
            if (m.Size == 0) continue;
            lanes[active++] = {m.Data, m.Size / 16,
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.Iv.data()))};
        }
        if (active == 0) break;
        // The shortest lane sets the step, so each pass finishes at least one message and the loop
        // ends. Messages of 3, 5 and 5 blocks run as three lanes for 3 blocks, then two lanes for
        // 2.
        size_t step = lanes[0].Blocks;
        for (int i = 1; i < active; ++i) step = std::min(step, lanes[i].Blocks);
        RunSome(rk, lanes, active, step);
        int kept = 0;
        for (int i = 0; i < active; ++i) {
            // Unfinished lanes move down to close gaps; kept never passes i, so no lane is
            // overwritten before it is copied.
            if (lanes[i].Blocks > 0) lanes[kept++] = lanes[i];
        }
        active = kept;
    }
    OPENSSL_cleanse(rk, sizeof rk);
}
#endif

}  // namespace

void EncryptCbcTogether(const std::array<uint8_t, 32>& key, CbcMessage* messages, size_t count) {
    // All sizes are checked before any encryption, so a throw leaves every message unchanged.
    for (size_t i = 0; i < count; ++i) {
        if (messages[i].Size % 16 != 0)
            throw std::invalid_argument("AES input is not whole blocks");
    }
#ifdef QOLT_AES_INSTRUCTIONS
    if (__builtin_cpu_supports("aes")) return EncryptWithAesInstructions(key, messages, count);
#endif
    // One object serves all messages, so the key is set up for the first and later ones change
    // just the IV.
    AesCbc aes;
    for (size_t i = 0; i < count; ++i) {
        aes.StartEncrypt(key, messages[i].Iv);
        aes.Update(messages[i].Data, messages[i].Data, messages[i].Size);
    }
}

}  // namespace qolt
