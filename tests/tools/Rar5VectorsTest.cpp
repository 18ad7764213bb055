/*
 * Checks the format's building blocks against fixed expected bytes: variable-length integers,
 * CRC-32, password-derived keys, HMAC, AES-CBC and the BLAKE2sp hash. Binary inputs are mostly
 * written as hex, turned into bytes by Unhex and run through one primitive; Hex turns byte results
 * back, so a mismatch prints as readable text. The tests share no state and can run in any order,
 * but some values recur between them: a hash key from the derivation table also tweaks a CRC, and
 * the main header's CRC returns as the first bytes of the AES block.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "AesCbc.h"
#include "Blake2sp.h"
#include "Rar5Keys.h"
#include "Sha256Mac.h"
#include "TestBytes.h"
#include "Vint.h"

namespace qolt {
namespace {

using test::Hex;
using test::Unhex;

struct VintRow {
    uint64_t Value;
    const char* Bytes;
};

// Each byte carries seven bits, lowest group first, with the top bit set when more bytes follow.
// So 300 splits into 44 and 2 and is written as ac (44 + 0x80), then 02. The rows sit on both
// sides of points where a byte is added, such as 127 and 128, and end with the ten-byte maximum.
TEST(Rar5Vectors, VintEncodesShortestAndDecodesBack) {
    const VintRow rows[] = {{0, "00"},
                            {1, "01"},
                            {127, "7f"},
                            {128, "8001"},
                            {300, "ac02"},
                            {16383, "ff7f"},
                            {16384, "808001"},
                            {307207, "87e012"},
                            {uint64_t{1} << 32, "8080808010"},
                            {UINT64_MAX, "ffffffffffffffffff01"}};
    for (const VintRow& row : rows) {
        std::string out;
        PutVint(out, row.Value);
        EXPECT_EQ(Hex(out), row.Bytes) << row.Value;
        EXPECT_EQ(VintLength(row.Value), out.size());
        ByteCursor c(reinterpret_cast<const uint8_t*>(out.data()), out.size());
        uint64_t back = 0;
        ASSERT_TRUE(c.Vint(back));
        EXPECT_EQ(back, row.Value);
        // The reader must stop exactly at the end, or whatever follows a number would be read from
        // the wrong place.
        EXPECT_EQ(c.Left(), 0u);
    }
}

TEST(Rar5Vectors, VintReaderAcceptsPaddingAndRefusesOverruns) {
    const std::vector<uint8_t> padded = Unhex("80808000");
    ByteCursor c(padded.data(), padded.size());
    // Starts at 1 so that the zero below can only have come from the reader.
    uint64_t v = 1;
    ASSERT_TRUE(c.Vint(v));
    EXPECT_EQ(v, 0u);

    const std::vector<uint8_t> unfinished = Unhex("8080");
    ByteCursor u(unfinished.data(), unfinished.size());
    EXPECT_FALSE(u.Vint(v));

    // Ten bytes are enough for 64 bits, so an eleventh is refused even though the value here would
    // be a plain zero.
    const std::vector<uint8_t> eleven = Unhex("8080808080808080808000");
    ByteCursor e(eleven.data(), eleven.size());
    EXPECT_FALSE(e.Vint(v));
}

TEST(Rar5Vectors, Crc32) {
    EXPECT_EQ(crc32_z(0, nullptr, 0), 0u);
    EXPECT_EQ(crc32_z(0, reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
    // The four bytes of main return in AesCbcOfTheMainHeader behind their own CRC, stored lowest
    // byte first: 0x32331AC5 becomes c5 1a 33 32.
    const std::vector<uint8_t> main = Unhex("03010000"), end = Unhex("03050000");
    EXPECT_EQ(crc32_z(0, main.data(), main.size()), 0x32331AC5u);
    EXPECT_EQ(crc32_z(0, end.data(), end.size()), 0x353AB219u);
}

struct KdfRow {
    const char* Password;
    const char* Salt;
    int Count;
    const char* Key;
    const char* HashKey;
    const char* Check;
};

// The copy takes the Salt's full size, so the hex must give at least that many bytes.
Salt ToSalt(const char* hex) {
    Salt s;
    const std::vector<uint8_t> b = Unhex(hex);
    std::memcpy(s.data(), b.data(), s.size());
    return s;
}

TEST(Rar5Vectors, KeyDerivationAndCheckValue) {
    // The last two rows share password and salt and differ only in the count, 15 against 0. They
    // show that the count changes all three outputs and that zero is accepted.
    const KdfRow rows[] = {
        {"password", "a777c61a33e3cea6df74393c9f239f92", 15,
         "9bd55432715738a0769d0784eb99cf8088e9189ee332f4add2bfeaa2d390ced0",
         "b872e9d4c3c7487317ed2a683a627fb05c5f4fb3e19bff9483212f4a8f28cac7",
         "1d29a48fc21e63ea4a5f40d3"},
        {"k3v9x2m7q1w8e5r4t6y0ua", "000102030405060708090a0b0c0d0e0f", 15,
         "5902ec49886b85cab04d06471d9de1057521efd095c2c5364f832bb57590c28b",
         "cdf0c0bd3a41292f9792b25941637ca178254b3f4e49b39c25ff56d004b7ae8e",
         "c638a9e73fa828bcbb0492b8"},
        {"k3v9x2m7q1w8e5r4t6y0ua", "000102030405060708090a0b0c0d0e0f", 0,
         "6ba427647095050c31a159c5d219ae7783d96ac3f1b8c13056f8cbc2f735b0c8",
         "77999b04bafa495b6b06061d366f57fe4e257fed04fc0676436689d5ad99e0dd",
         "68ac9e8b6ae0ce3fe8abd541"},
    };
    for (const KdfRow& row : rows) {
        const Rar5Keys keys = DeriveRar5Keys(row.Password, ToSalt(row.Salt), row.Count);
        EXPECT_EQ(Hex(keys.Key), row.Key);
        EXPECT_EQ(Hex(keys.HashKey), row.HashKey);
        EXPECT_EQ(Hex(keys.Check), row.Check);
        EXPECT_TRUE(CheckValueIntact(keys.Check));
        CheckValue damaged = keys.Check;
        // A single flipped bit must show. CheckValueIntact gets no password or key, so the twelve
        // bytes have to agree among themselves.
        damaged[9] ^= 1;
        EXPECT_FALSE(CheckValueIntact(damaged));
    }
}

// The derivation's HMAC on the published HMAC-SHA256 vectors (RFC 4231), keys
// on both sides of the 64-byte block (a longer key is hashed first).
TEST(Rar5Vectors, RepeatedHmacOnThePublishedVectors) {
    struct Row {
        std::string Key;
        std::string Data;
        const char* Mac;
    };
    const std::string longData =
        "This is a test using a larger than block-size key and a larger than block-size data. "
        "The key needs to be hashed before being used by the HMAC algorithm.";
    // The 25 key bytes run from 0x01 to 0x19.
    std::string counting;
    for (char c = 1; c <= 25; ++c) counting.push_back(c);
    const Row rows[] = {
        {std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {counting, std::string(50, '\xcd'),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'), longData,
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Row& row : rows) {
        RepeatedHmacSha256 mac(row.Key);
        // Twice: each computation starts again from the key's own state.
        for (int round = 0; round < 2; ++round) {
            // Fresh zeros in each round, so the second cannot pass on what the first left behind.
            Sha256Digest out{};
            mac.Compute(reinterpret_cast<const uint8_t*>(row.Data.data()), row.Data.size(), out);
            EXPECT_EQ(Hex(out), row.Mac) << row.Data << " / " << round;
        }
    }
}

TEST(Rar5Vectors, KeyCacheDerivesOncePerSaltAndIsBounded) {
    // There is room for two salts. Asking for the first again must give the same pointer, and a
    // third salt gets null instead of pushing out an older entry, so callers have to check the
    // result.
    KeyCache cache(2);
    const Salt a = ToSalt("000102030405060708090a0b0c0d0e0f");
    const Salt b = ToSalt("100102030405060708090a0b0c0d0e0f");
    const Salt c = ToSalt("200102030405060708090a0b0c0d0e0f");
    const Rar5Keys* first = cache.Get("pw", a, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.Get("pw", a, 0), first);
    EXPECT_NE(cache.Get("pw", b, 0), nullptr);
    EXPECT_EQ(cache.Get("pw", c, 0), nullptr);
}

TEST(Rar5Vectors, AesCbcOfTheMainHeader) {
    const Rar5Keys keys =
        DeriveRar5Keys("k3v9x2m7q1w8e5r4t6y0ua", ToSalt("000102030405060708090a0b0c0d0e0f"), 15);
    Iv iv;
    for (int i = 0; i < 16; ++i) iv[i] = static_cast<uint8_t>(0x10 + i);
    std::vector<uint8_t> block = Unhex("c51a3332030100000000000000000000");
    AesCbc aes;
    aes.StartEncrypt(keys.Key, iv);
    // Works in place. The eight header bytes are padded with zeros to 16, one whole AES block.
    aes.Update(block.data(), block.data(), block.size());
    EXPECT_EQ(Hex(block), "18cd24e4191513b1cca40d86cb0341d6");
    // Decryption has to be given the first IV again, because CBC moves its chaining value on with
    // each block.
    aes.StartDecrypt(keys.Key, iv);
    aes.Update(block.data(), block.data(), block.size());
    EXPECT_EQ(Hex(block), "c51a3332030100000000000000000000");
}

// Four characters a line, from 000 to 511, make 2048 bytes, used by both the CRC and the BLAKE2sp
// test.
std::string Lines512() {
    std::string data;
    char line[8];
    for (int i = 0; i < 512; ++i) {
        std::snprintf(line, sizeof line, "%03d\n", i);
        data += line;
    }
    return data;
}

TEST(Rar5Vectors, TweakedCrc) {
    const std::string data = Lines512();
    const uint32_t crc = static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    EXPECT_EQ(crc, 0xC5B7E6A2u);
    const Rar5Keys b = DeriveRar5Keys("password", ToSalt("7e3d800c5675fc1cdd2a6640b8d416cd"), 15);
    EXPECT_EQ(TweakCrc(b.HashKey, crc), 0xBA28EEEAu);
    std::array<uint8_t, 32> hashKeyD;
    // The same hash key as in the second row of KeyDerivationAndCheckValue, so no derivation is
    // needed here.
    const std::vector<uint8_t> d =
        Unhex("cdf0c0bd3a41292f9792b25941637ca178254b3f4e49b39c25ff56d004b7ae8e");
    std::memcpy(hashKeyD.data(), d.data(), 32);
    EXPECT_EQ(TweakCrc(hashKeyD, 0x984C20CF), 0xC0A0593Au);
    // A CRC of zero must be tweaked like any other value.
    EXPECT_EQ(TweakCrc(hashKeyD, 0), 0x303FAA39u);
}

TEST(Rar5Vectors, Blake2sp) {
    struct Row {
        std::string Data;
        const char* Hash;
    };
    const Row rows[] = {
        {"", "dd0e891776933f43c7d032b08a917e25741f8aa9a12c12e1cac8801500f2ca4f"},
        {"abc", "70f75b58f1fecab821db43c88ad84edde5a52600616cd22517b7bb14d440a7d5"},
        {Lines512(), "7cd5c1ac31f0cf58844a57fb9072c44768dbea1456e37c21e491f4853982ede0"},
    };
    for (const Row& row : rows) {
        Blake2sp whole;
        whole.Update(reinterpret_cast<const uint8_t*>(row.Data.data()), row.Data.size());
        EXPECT_EQ(Hex(whole.Final()), row.Hash);
        // Fed in odd pieces, the tree must come out the same.
        Blake2sp pieces;
        // The 2048-byte row goes in as 26 pieces of 77 bytes and one of 46. For the empty row the
        // loop does not run, so Final must also work without any Update.
        for (size_t i = 0; i < row.Data.size(); i += 77)
            pieces.Update(reinterpret_cast<const uint8_t*>(row.Data.data()) + i,
                          std::min<size_t>(77, row.Data.size() - i));
        EXPECT_EQ(Hex(pieces.Final()), row.Hash);
    }
}

}  // namespace
}  // namespace qolt
