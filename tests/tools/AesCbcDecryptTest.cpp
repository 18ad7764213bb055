/*
 * Checks AesCbcDecrypt against a published vector and against AesCbc over many lengths and
 * slicings. The tests call Start with a key and IV and then Update on a buffer in place, so the
 * chain has to carry over from one Update to the next. A length that is not a multiple of 16 must
 * throw and leave the buffer as it was.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>
#include <vector>

#include "AesCbc.h"
#include "AesCbcDecrypt.h"
#include "TestBytes.h"

namespace qolt {
namespace {

using test::Hex;
using test::Unhex;
using test::UnhexArray;

std::vector<uint8_t> Bytes(size_t size, int seed) {
    const std::string text = test::PseudoRandomBytes(size, seed);
    return {text.begin(), text.end()};
}

// NIST SP 800-38A, F.2.6 (CBC-AES256.Decrypt).
TEST(AesCbcDecrypt, PublishedVector) {
    // Printed so that a log shows which kind of machine ran the test; the comparison itself cannot
    // tell.
    std::cout << "512-bit AES instructions: " << (AesCbcDecrypt::UsesVectorAes() ? "yes" : "no")
              << "\n";
    std::vector<uint8_t> text = Unhex(
        "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
    AesCbcDecrypt aes;
    aes.Start(UnhexArray<32>("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
              UnhexArray<16>("000102030405060708090a0b0c0d0e0f"));
    aes.Update(text.data(), text.size());
    EXPECT_EQ(Hex(text),
              "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
}

// Sizes around the 16-block step, fed whole and in slices of every kind, under
// two keys and restarted with fresh IVs: OpenSSL's decryption byte for byte.
TEST(AesCbcDecrypt, SameAsOpenSslForEverySizeAndSlicing) {
    const std::array<uint8_t, 32> keys[] = {
        UnhexArray<32>("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"),
        UnhexArray<32>("ff0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e20")};
    // One object serves every combination, so state left over from an earlier key, IV or length
    // would show as a mismatch.
    AesCbcDecrypt ours;
    int seed = 0;
    for (const auto& key : keys) {
        for (const size_t blocks :
             {0, 1, 2, 15, 16, 17, 18, 31, 32, 33, 48, 49, 100, 1000, 4097, 65537}) {
            // Slice 0 stands for the whole buffer in one call. 272 bytes are 17 blocks, one more
            // than the 16-block step, so a full slice ends in a single leftover block.
            for (const size_t slice : {size_t{0}, size_t{16}, size_t{272}, size_t{4096}}) {
                const std::vector<uint8_t> cipher = Bytes(blocks * 16, ++seed);
                std::array<uint8_t, 16> iv{};
                for (size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<uint8_t>(seed + i);
                std::vector<uint8_t> expected = cipher;
                AesCbc openssl;
                openssl.StartDecrypt(key, iv);
                openssl.Update(expected.data(), expected.data(), expected.size());

                std::vector<uint8_t> got = cipher;
                ours.Start(key, iv);
                // With no blocks and slice 0 the step is 0 as well, but the loop ends at once
                // because 0 < 0 is false.
                const size_t step = slice == 0 ? got.size() : slice;
                for (size_t at = 0; at < got.size(); at += step)
                    ours.Update(got.data() + at, std::min(step, got.size() - at));
                EXPECT_EQ(got, expected) << blocks << " blocks in slices of " << slice;
            }
        }
    }
}

TEST(AesCbcDecrypt, RefusesPartBlocksBeforeTouchingTheData) {
    AesCbcDecrypt aes;
    aes.Start(std::array<uint8_t, 32>{}, std::array<uint8_t, 16>{});
    // 40 bytes are two whole blocks and 8 bytes more, so decrypting the whole blocks before
    // checking the length would change text.
    std::vector<uint8_t> text = Bytes(40, 1);
    const std::vector<uint8_t> before = text;
    EXPECT_THROW(aes.Update(text.data(), text.size()), std::invalid_argument);
    EXPECT_EQ(text, before);
}

}  // namespace
}  // namespace qolt
