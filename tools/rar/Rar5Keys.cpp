/*
 * Derives the three values of a RAR 5.0 password from one PBKDF2 chain and applies the hash key to
 * checksums. DeriveRar5Keys runs the chain and folds its last point into the check value;
 * KeyCache::Get puts a cache and two limits in front of it, since one derivation may take millions
 * of HMAC rounds. Intermediate chain values are wiped once they have been used.
 */
#include "Rar5Keys.h"

#include <cstring>
#include <stdexcept>
#include <string_view>

#include "Sha256Mac.h"

namespace qolt {
namespace {

using Block = std::array<uint8_t, 32>;

// PBKDF2-HMAC-SHA256 of one block is the XOR of the chain U1..Un. The key, the hash
// key and the check value sit at n, n + 16 and n + 32 of one chain, so the chain
// is walked once rather than three times.
void DerivePbkdf2Points(std::string_view password, const Salt& salt, uint64_t n, Block& key,
                        Block& hashKey, Block& checkSource) {
    RepeatedHmacSha256 mac(password);
    uint8_t first[sizeof(Salt) + 4];
    std::memcpy(first, salt.data(), salt.size());
    // PBKDF2 numbers its output blocks from 1, big-endian; 32 bytes of output need only the first.
    const uint8_t blockIndex[4] = {0, 0, 0, 1};
    std::memcpy(first + salt.size(), blockIndex, 4);

    Block u;
    mac.Compute(first, sizeof first, u);
    Block sum = u;
    // At kdfCount 15, n is 32768 and the points fall at rounds 32768, 32784 and 32800. At kdfCount
    // 0 the key is U1 itself, so the tests must come before the next HMAC.
    for (uint64_t round = 1;; ++round) {
        if (round == n) key = sum;
        if (round == n + 16) hashKey = sum;
        if (round == n + 32) {
            checkSource = sum;
            WipeBytes(u.data(), u.size());
            WipeBytes(sum.data(), sum.size());
            return;
        }
        mac.Compute(u.data(), u.size(), u);
        for (size_t i = 0; i < sum.size(); ++i) sum[i] ^= u[i];
    }
}

}  // namespace

Rar5Keys::~Rar5Keys() {
    WipeBytes(Key.data(), Key.size());
    WipeBytes(HashKey.data(), HashKey.size());
    WipeBytes(Check.data(), Check.size());
}

uint64_t DerivationRounds(int kdfCount) {
    return (uint64_t{1} << kdfCount) + 32;
}

Rar5Keys DeriveRar5Keys(std::string_view password, const Salt& salt, int kdfCount) {
    if (kdfCount < 0 || kdfCount > MaxKdfCount) throw std::invalid_argument("KDF count");
    const uint64_t n = uint64_t{1} << kdfCount;
    Rar5Keys keys;
    Block value;
    DerivePbkdf2Points(password, salt, n, keys.Key, keys.HashKey, value);
    // Folds 32 bytes into 8: Check[0] is the XOR of bytes 0, 8, 16 and 24.
    for (int i = 0; i < 8; ++i)
        keys.Check[i] = value[i] ^ value[i + 8] ^ value[i + 16] ^ value[i + 24];
    const Sha256Digest digest = Sha256(keys.Check.data(), 8);
    std::memcpy(keys.Check.data() + 8, digest.data(), 4);
    WipeBytes(value.data(), value.size());
    return keys;
}

bool CheckValueIntact(const CheckValue& check) {
    const Sha256Digest digest = Sha256(check.data(), 8);
    return std::memcmp(check.data() + 8, digest.data(), 4) == 0;
}

uint32_t TweakCrc(const std::array<uint8_t, 32>& hashKey, uint32_t crc) {
    const uint8_t le[4] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                           static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
    const std::array<uint8_t, 32> mac = HmacSha256(hashKey, le, sizeof le);
    uint32_t out = 0;
    // XORs the MAC's eight little-endian words into one: bytes 0, 4, 8 and so on up to 28 all land
    // in the low byte.
    for (size_t i = 0; i < mac.size(); ++i) out ^= static_cast<uint32_t>(mac[i]) << (8 * (i % 4));
    return out;
}

std::array<uint8_t, 32> TweakHash(const std::array<uint8_t, 32>& hashKey,
                                  const std::array<uint8_t, 32>& hash) {
    return HmacSha256(hashKey, hash.data(), hash.size());
}

// A returned pointer stays valid as long as the cache: entries are never removed, and the
// unique_ptr keeps each Rar5Keys in place when its vector grows.
const Rar5Keys* KeyCache::Get(std::string_view password, const Salt& salt, int kdfCount) {
    std::string id(reinterpret_cast<const char*>(salt.data()), salt.size());
    id.push_back(static_cast<char>(kdfCount));
    std::vector<Derived>& same = Known[id];
    // A hit costs no rounds and succeeds even when both limits are used up.
    for (const Derived& d : same)
        if (d.Password.View() == password) return d.Keys.get();
    if (Count >= MaxDerivations) {
        Why = "Too many different encryption keys";
        return nullptr;
    }
    // Must come before DerivationRounds, which shifts by kdfCount without a check.
    if (kdfCount < 0 || kdfCount > MaxKdfCount) throw std::invalid_argument("KDF count");
    const uint64_t rounds = DerivationRounds(kdfCount);
    // The first test keeps the subtraction from wrapping below zero.
    if (rounds > RoundBudget || Spent > RoundBudget - rounds) {
        Why = "Key derivation budget of the archive exceeded";
        return nullptr;
    }
    Spent += rounds;
    ++Count;
    same.push_back({SecretText(password),
                    std::make_unique<Rar5Keys>(DeriveRar5Keys(password, salt, kdfCount))});
    return same.back().Keys.get();
}

}  // namespace qolt
