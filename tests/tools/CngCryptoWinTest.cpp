/*
 * Checks AES-CBC, the key derivation and the random source on Windows. AesCbc is compared with a
 * published vector, in one piece and in several. DeriveRar5Keys is compared with the PBKDF2 of the
 * system's CNG library, which is itself first held against known results. The random source can
 * only be judged by its output, so its test looks for repeated and missing bytes.
 */
#include <windows.h>

#include <bcrypt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "AesCbc.h"
#include "RandomSource.h"
#include "Rar5Keys.h"
#include "TestBytes.h"

namespace qolt {
namespace {

using test::Hex;
using test::Unhex;

// The text must hold at least N bytes, that is 2N hex digits, because exactly N are copied: 64
// digits for a key with N = 32, 32 digits for an IV with N = 16.
template <size_t N>
std::array<uint8_t, N> Array(const char* hex) {
    const std::vector<uint8_t> bytes = Unhex(hex);
    std::array<uint8_t, N> out{};
    std::memcpy(out.data(), bytes.data(), N);
    return out;
}

// NIST SP 800-38A F.2.5: AES-256 in CBC mode, four blocks.
const char* const kSpKey = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const char* const kSpIv = "000102030405060708090a0b0c0d0e0f";
const char* const kSpPlain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char* const kSpCipher =
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

// Works in place on the decoded text with one AesCbc for the pieces, so each Update must continue
// the chain of the one before. The counts are in blocks: {1, 3} gives calls of 16 and 48 bytes.
// They have to add up to the whole text, which the check at the end enforces.
std::vector<uint8_t> RunInPieces(bool encrypt, const char* hex, const std::vector<size_t>& blocks) {
    std::vector<uint8_t> data = Unhex(hex);
    AesCbc aes;
    if (encrypt)
        aes.StartEncrypt(Array<32>(kSpKey), Array<16>(kSpIv));
    else
        aes.StartDecrypt(Array<32>(kSpKey), Array<16>(kSpIv));
    size_t at = 0;
    for (size_t count : blocks) {
        aes.Update(data.data() + at, data.data() + at, count * 16);
        at += count * 16;
    }
    EXPECT_EQ(at, data.size());
    return data;
}

TEST(CngCrypto, AesCbcMatchesSp800_38aAndChainsAcrossCalls) {
    const std::vector<std::vector<size_t>> splits = {{4}, {1, 1, 1, 1}, {1, 3}, {3, 1}, {2, 2}};
    for (const std::vector<size_t>& split : splits) {
        EXPECT_EQ(Hex(RunInPieces(true, kSpPlain, split)), kSpCipher) << split.size();
        EXPECT_EQ(Hex(RunInPieces(false, kSpCipher, split)), kSpPlain) << split.size();
    }
}

TEST(CngCrypto, AesCbcRestartsTheChainAndKeepsInAndOutApart) {
    const std::vector<uint8_t> plain = Unhex(kSpPlain);
    std::vector<uint8_t> out(plain.size());
    AesCbc aes;
    aes.StartEncrypt(Array<32>(kSpKey), Array<16>(kSpIv));
    // Moves the chain on by one block. Without a real restart below, the first block would be
    // mixed with this ciphertext instead of the IV, and the result would differ from kSpCipher.
    aes.Update(plain.data(), out.data(), 16);
    // A new start forgets the chain of the first one.
    aes.StartEncrypt(Array<32>(kSpKey), Array<16>(kSpIv));
    aes.Update(plain.data(), out.data(), plain.size());
    EXPECT_EQ(Hex(out), kSpCipher);
    EXPECT_EQ(Hex(plain), kSpPlain);
    // 15 bytes are less than one block and must be refused rather than padded.
    EXPECT_THROW(aes.Update(plain.data(), out.data(), 15), std::invalid_argument);
}

// The reference for the derivation tests: PBKDF2 with HMAC-SHA-256 and a 32-byte result, computed
// by the system. The HMAC flag is needed because PBKDF2 uses the hash as a keyed function. An
// NTSTATUS of zero or more means success, hence the EXPECT_GE checks. The const_casts are there
// because the call's input parameters are not declared const.
std::vector<uint8_t> SystemPbkdf2(const std::string& password, const std::vector<uint8_t>& salt,
                                  uint64_t iterations) {
    BCRYPT_ALG_HANDLE prf = nullptr;
    EXPECT_GE(BCryptOpenAlgorithmProvider(&prf, BCRYPT_SHA256_ALGORITHM, nullptr,
                                          BCRYPT_ALG_HANDLE_HMAC_FLAG),
              0);
    std::vector<uint8_t> key(32);
    EXPECT_GE(
        BCryptDeriveKeyPBKDF2(prf, reinterpret_cast<PUCHAR>(const_cast<char*>(password.data())),
                              static_cast<ULONG>(password.size()), const_cast<PUCHAR>(salt.data()),
                              static_cast<ULONG>(salt.size()), iterations, key.data(),
                              static_cast<ULONG>(key.size()), 0),
        0);
    BCryptCloseAlgorithmProvider(prf, 0);
    return key;
}

TEST(CngCrypto, SystemPbkdf2MatchesThePublishedVectors) {
    const std::vector<uint8_t> salt = {'s', 'a', 'l', 't'};
    EXPECT_EQ(Hex(SystemPbkdf2("password", salt, 1)),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    EXPECT_EQ(Hex(SystemPbkdf2("password", salt, 2)),
              "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
    EXPECT_EQ(Hex(SystemPbkdf2("password", salt, 4096)),
              "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
}

// The derivation walks one HMAC chain for three PBKDF2 results; the system's
// own PBKDF2, run for each count, must give the same three.
TEST(CngCrypto, KeyDerivationAgreesWithSystemPbkdf2AtAllThreePoints) {
    const std::vector<uint8_t> saltBytes = Unhex("a798cbfb5c85ea540a42d4d4c2872790");
    Salt salt;
    std::memcpy(salt.data(), saltBytes.data(), salt.size());
    // The count is a power of two: 0 means one iteration and 10 means 1024. For 10, the three
    // results are therefore compared at 1024, 1040 and 1056 iterations.
    for (int count : {0, 1, 4, 10}) {
        for (const std::string& password : {std::string("password"), std::string("考试 ü \"x\"")}) {
            const uint64_t n = uint64_t{1} << count;
            const Rar5Keys keys = DeriveRar5Keys(password, salt, count);
            EXPECT_EQ(Hex(keys.Key), Hex(SystemPbkdf2(password, saltBytes, n))) << count;
            EXPECT_EQ(Hex(keys.HashKey), Hex(SystemPbkdf2(password, saltBytes, n + 16))) << count;
            const std::vector<uint8_t> value = SystemPbkdf2(password, saltBytes, n + 32);
            // The check value is the 32-byte result folded to 8 bytes by XOR: Check[0] combines
            // bytes 0, 8, 16 and 24, and Check[7] combines 7, 15, 23 and 31.
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(keys.Check[i], value[i] ^ value[i + 8] ^ value[i + 16] ^ value[i + 24]);
            EXPECT_TRUE(CheckValueIntact(keys.Check));
        }
    }
}

TEST(CngCrypto, SystemRandomFillsWithFreshBytes) {
    SystemRandom random;
    std::vector<uint8_t> a(16384), b(16384);
    random.Fill(a.data(), a.size());
    random.Fill(b.data(), b.size());
    // Both buffers start as zeros, so this fails if Fill leaves them untouched as well as if it
    // gives the same bytes twice.
    EXPECT_NE(a, b);
    // 16384 random bytes miss one of the 256 values with a chance below 1e-25.
    EXPECT_EQ(std::set<uint8_t>(a.begin(), a.end()).size(), 256u);
    EXPECT_EQ(std::set<uint8_t>(b.begin(), b.end()).size(), 256u);
}

}  // namespace
}  // namespace qolt
