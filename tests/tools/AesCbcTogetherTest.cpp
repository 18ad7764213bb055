/*
 * Checks that EncryptCbcTogether, given several messages under one key, turns each into the
 * ciphertext it would have alone. The reference is either a published vector or AesCbc run over a
 * copy of the same data with the same IV. Encryption is in place, so the tests compare the message
 * buffers themselves afterwards, also when the call has thrown.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "AesCbc.h"
#include "AesCbcTogether.h"
#include "TestBytes.h"

namespace qolt {
namespace {

using test::Hex;
using test::Unhex;
using test::UnhexArray;

// NIST SP 800-38A, F.2.5 (CBC-AES256.Encrypt), beside a message that needs no work.
TEST(AesCbcTogether, PublishedVectorAlongsideAnEmptyMessage) {
    const auto key =
        UnhexArray<32>("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    std::vector<uint8_t> text = Unhex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    // The empty message comes first, with a null pointer, so the real one behind it must still be
    // reached and use its own IV.
    CbcMessage messages[] = {
        {nullptr, 0, {}},
        {text.data(), text.size(), UnhexArray<16>("000102030405060708090a0b0c0d0e0f")}};
    EncryptCbcTogether(key, messages, 2);
    EXPECT_EQ(Hex(text),
              "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
              "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
}

// Fewer messages than chains run side by side, as many, more (so that a
// finished chain takes the next message), and lengths that end at every point.
TEST(AesCbcTogether, EachMessageAsIfEncryptedAlone) {
    const std::vector<std::vector<size_t>> tables = {
        {16},
        {32, 16, 48},
        {4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096},
        {16, 32, 48, 64, 80, 96, 112, 128, 144},
        {0,  160000, 16, 87040,  0,    262144, 48, 1024, 99984,  16,
         16, 65536,  32, 176000, 4080, 8192,   16, 0,    131072, 112},
    };
    // The fixed seed makes key, data and IVs the same on every run, so a failure can be repeated.
    std::mt19937 random(16);
    std::array<uint8_t, 32> key;
    for (uint8_t& b : key) b = static_cast<uint8_t>(random());
    for (const std::vector<size_t>& sizes : tables) {
        std::vector<std::vector<uint8_t>> together, alone;
        std::vector<CbcMessage> messages;
        for (size_t size : sizes) {
            std::vector<uint8_t> data(size);
            for (uint8_t& b : data) b = static_cast<uint8_t>(random());
            together.push_back(data);
            alone.push_back(data);
        }
        AesCbc aes;
        for (size_t i = 0; i < sizes.size(); ++i) {
            std::array<uint8_t, 16> iv;
            for (uint8_t& b : iv) b = static_cast<uint8_t>(random());
            // The message holds a raw pointer into together, whose buffers are therefore complete
            // before this loop and are not resized until the results have been compared.
            messages.push_back({together[i].data(), sizes[i], iv});
            // Starting again for each message gives the reference a fresh chain, so nothing flows
            // from one message into the next.
            aes.StartEncrypt(key, iv);
            aes.Update(alone[i].data(), alone[i].data(), alone[i].size());
        }
        EncryptCbcTogether(key, messages.data(), messages.size());
        for (size_t i = 0; i < sizes.size(); ++i)
            EXPECT_EQ(together[i], alone[i])
                << sizes.size() << " messages, number " << i << " of " << sizes[i] << " bytes";
    }
}

TEST(AesCbcTogether, PartBlockRefusedBeforeAnythingIsEncrypted) {
    std::array<uint8_t, 32> key{};
    std::vector<uint8_t> whole(32, 7), part(20, 7);
    // The valid message stands before the 20-byte one on purpose: a length check made message by
    // message would already have encrypted the first when it met the second.
    CbcMessage messages[] = {{whole.data(), whole.size(), {}}, {part.data(), part.size(), {}}};
    EXPECT_THROW(EncryptCbcTogether(key, messages, 2), std::invalid_argument);
    EXPECT_EQ(whole, std::vector<uint8_t>(32, 7));
    EXPECT_EQ(part, std::vector<uint8_t>(20, 7));
}

}  // namespace
}  // namespace qolt
