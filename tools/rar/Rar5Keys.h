#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace qolt {

using Salt = std::array<uint8_t, 16>;
using Iv = std::array<uint8_t, 16>;
using CheckValue = std::array<uint8_t, 12>;

// What one password, salt and KDF count give: the AES key, the key of
// tweaked checksums and the 12-byte password check value.
struct Rar5Keys {
    std::array<uint8_t, 32> Key{};
    std::array<uint8_t, 32> HashKey{};
    CheckValue Check{};
};

inline constexpr int MaxKdfCount = 24;

// PBKDF2-HMAC-SHA256 with 2^count iterations, read at N, N+16 and N+32.
Rar5Keys DeriveRar5Keys(const std::string& password, const Salt& salt, int kdfCount);

// The last 4 bytes of a check value are a checksum of the first 8: a
// mismatch means damage, not a wrong password.
bool CheckValueIntact(const CheckValue& check);

// Checksums as stored when an encryption record asks for tweaked ones.
uint32_t TweakCrc(const std::array<uint8_t, 32>& hashKey, uint32_t crc);
std::array<uint8_t, 32> TweakHash(const std::array<uint8_t, 32>& hashKey,
                                  const std::array<uint8_t, 32>& hash);

// Derivations are slow on purpose; a reader derives once per distinct salt
// and count, and refuses archives that would make it derive without end.
class KeyCache {
  public:
    explicit KeyCache(size_t maxDerivations = 16) : MaxDerivations(maxDerivations) {}
    // Null when the cache is full of other salts.
    const Rar5Keys* Get(const std::string& password, const Salt& salt, int kdfCount);

  private:
    size_t MaxDerivations;
    std::map<std::string, std::unique_ptr<Rar5Keys>> Known;
};

}  // namespace qolt
