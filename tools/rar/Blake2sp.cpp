/*
 * Hashes a byte stream with eight BLAKE2s leaves whose digests are hashed by one root. Update
 * deals the input out in 64-byte blocks, block 0 to leaf 0 up to block 7 to leaf 7, then round
 * again, and keeps an incomplete stripe of 512 bytes in Pending. Final hands that remainder to the
 * leaves, closes them and feeds their digests to the root. It uses up the leaves' state, so an
 * object serves for one hash.
 */
#include "Blake2sp.h"

#include <cstring>

namespace qolt {
namespace {

constexpr uint32_t kIv[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                             0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

constexpr uint8_t kSigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

constexpr size_t kBlock = 64;
constexpr size_t kLeaves = 8;

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit value.
uint32_t Rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void Blake2sp::Blake2s::Init(uint32_t nodeOffset, uint32_t nodeDepth, bool lastNode) {
    // Parameter block: digest 32, key 0, fanout 8, depth 2, leaf length 0,
    // the node offset, the node depth and an inner length of 32.
    std::memcpy(H, kIv, sizeof H);
    // The four fields pack into one little-endian word, 0x02080020, so each node starts from a
    // state tied to this tree shape.
    H[0] ^= 32u | (0u << 8) | (8u << 16) | (2u << 24);
    H[2] ^= nodeOffset;
    H[3] ^= (nodeDepth << 16) | (32u << 24);
    T[0] = T[1] = 0;
    BufLen = 0;
    LastNode = lastNode;
}

void Blake2sp::Blake2s::Compress(const uint8_t block[64], bool last) {
    uint32_t m[16], v[16];
    for (int i = 0; i < 16; ++i) m[i] = Load32(block + 4 * i);
    for (int i = 0; i < 8; ++i) v[i] = H[i];
    for (int i = 0; i < 8; ++i) v[i + 8] = kIv[i];
    // The byte counter enters the state here, so callers must add this block's bytes to T before
    // calling.
    v[12] ^= T[0];
    v[13] ^= T[1];
    if (last) {
        v[14] = ~v[14];
        // Only the last node of a tree level sets this second flag: leaf 7 and the root.
        if (LastNode) v[15] = ~v[15];
    }
    auto g = [&](int r, int i, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) {
        a = a + b + m[kSigma[r][2 * i]];
        d = Rotr(d ^ a, 16);
        c = c + d;
        b = Rotr(b ^ c, 12);
        a = a + b + m[kSigma[r][2 * i + 1]];
        d = Rotr(d ^ a, 8);
        c = c + d;
        b = Rotr(b ^ c, 7);
    };
    for (int r = 0; r < 10; ++r) {
        // The first four calls mix the columns of the 4x4 state, the next four its diagonals, so a
        // round spreads each word across columns.
        g(r, 0, v[0], v[4], v[8], v[12]);
        g(r, 1, v[1], v[5], v[9], v[13]);
        g(r, 2, v[2], v[6], v[10], v[14]);
        g(r, 3, v[3], v[7], v[11], v[15]);
        g(r, 4, v[0], v[5], v[10], v[15]);
        g(r, 5, v[1], v[6], v[11], v[12]);
        g(r, 6, v[2], v[7], v[8], v[13]);
        g(r, 7, v[3], v[4], v[9], v[14]);
    }
    for (int i = 0; i < 8; ++i) H[i] ^= v[i] ^ v[i + 8];
}

void Blake2sp::Blake2s::Update(const uint8_t* data, size_t size) {
    // The last block is held back: it must be compressed with the final flag.
    auto count = [&](uint32_t n) {
        T[0] += n;
        // T is a 64-bit count in two words; a sum smaller than what was added means the low word
        // wrapped, so one is carried.
        if (T[0] < n) ++T[1];
    };
    if (size == 0) return;
    const size_t fill = kBlock - BufLen;
    // Strictly greater, so a block that exactly fills the buffer stays there: 64 bytes into an
    // empty Buf compress nothing yet, and one more byte releases them.
    if (size > fill) {
        std::memcpy(Buf + BufLen, data, fill);
        BufLen = 0;
        count(kBlock);
        Compress(Buf, false);
        data += fill;
        size -= fill;
        while (size > kBlock) {
            count(kBlock);
            Compress(data, false);
            data += kBlock;
            size -= kBlock;
        }
    }
    std::memcpy(Buf + BufLen, data, size);
    BufLen += size;
}

void Blake2sp::Blake2s::Final(uint8_t out[32]) {
    // Counts only the real bytes, not the zero padding, so inputs differing just in trailing zeros
    // hash differently. With no input, one all-zero block is compressed with a count of 0.
    T[0] += static_cast<uint32_t>(BufLen);
    if (T[0] < BufLen) ++T[1];
    std::memset(Buf + BufLen, 0, kBlock - BufLen);
    Compress(Buf, true);
    for (int i = 0; i < 8; ++i) Store32(out + 4 * i, H[i]);
}

Blake2sp::Blake2sp() {
    for (uint32_t i = 0; i < kLeaves; ++i) Leaves[i].Init(i, 0, i == kLeaves - 1);
}

void Blake2sp::Update(const uint8_t* data, size_t size) {
    constexpr size_t kStripe = kLeaves * kBlock;
    // Completes a stripe begun earlier: with 500 bytes pending and 100 arriving, 12 fill it and 88
    // go on below. If the input is too short to fill it, it is simply appended at the end.
    if (PendingLen > 0 && size >= kStripe - PendingLen) {
        const size_t fill = kStripe - PendingLen;
        std::memcpy(Pending + PendingLen, data, fill);
        for (size_t i = 0; i < kLeaves; ++i) Leaves[i].Update(Pending + i * kBlock, kBlock);
        data += fill;
        size -= fill;
        PendingLen = 0;
    }
    if (PendingLen == 0) {
        while (size >= kStripe) {
            for (size_t i = 0; i < kLeaves; ++i) Leaves[i].Update(data + i * kBlock, kBlock);
            data += kStripe;
            size -= kStripe;
        }
    }
    std::memcpy(Pending + PendingLen, data, size);
    PendingLen += size;
}

std::array<uint8_t, 32> Blake2sp::Final() {
    for (size_t i = 0; i < kLeaves; ++i) {
        // Splits the partial stripe the same way: 150 pending bytes give leaves 0 and 1 64 each
        // and leaf 2 the last 22, while the others get nothing more.
        if (PendingLen > i * kBlock) {
            const size_t left = PendingLen - i * kBlock;
            Leaves[i].Update(Pending + i * kBlock, left < kBlock ? left : kBlock);
        }
    }
    uint8_t digests[kLeaves * 32];
    for (size_t i = 0; i < kLeaves; ++i) Leaves[i].Final(digests + 32 * i);
    Blake2s root;
    root.Init(0, 1, true);
    root.Update(digests, sizeof digests);
    std::array<uint8_t, 32> out;
    root.Final(out.data());
    return out;
}

}  // namespace qolt
