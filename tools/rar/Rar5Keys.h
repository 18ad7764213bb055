#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SecretText.h"

namespace qolt {

using Salt = std::array<uint8_t, 16>;
using Iv = std::array<uint8_t, 16>;
using CheckValue = std::array<uint8_t, 12>;

// What one password, salt and KDF count give: the AES key, the key of
// tweaked checksums and the 12-byte password check value.
// Every copy wipes itself when it goes.
struct Rar5Keys {
    std::array<uint8_t, 32> Key{};
    std::array<uint8_t, 32> HashKey{};
    CheckValue Check{};

    ~Rar5Keys();
};

inline constexpr int MaxKdfCount = 24;

// PBKDF2-HMAC-SHA256 with 2^count iterations, read at N, N+16 and N+32.
Rar5Keys DeriveRar5Keys(std::string_view password, const Salt& salt, int kdfCount);

// The HMAC rounds one derivation at kdfCount costs.
uint64_t DerivationRounds(int kdfCount);

// The last 4 bytes of a check value are a checksum of the first 8: a
// mismatch means damage, not a wrong password.
[[nodiscard]] bool CheckValueIntact(const CheckValue& check);

// Checksums as stored when an encryption record asks for tweaked ones.
uint32_t TweakCrc(const std::array<uint8_t, 32>& hashKey, uint32_t crc);
std::array<uint8_t, 32> TweakHash(const std::array<uint8_t, 32>& hashKey,
                                  const std::array<uint8_t, 32>& hash);

// What one archive may spend on key derivations, in HMAC rounds: one
// derivation at the format's largest count (2^24) plus 2^20 more. RAR derives
// at 2^15, so even 16 salts of RAR's own (2^19 rounds) stay far below it.
inline constexpr uint64_t DefaultDerivationBudget = (uint64_t{1} << 24) + (uint64_t{1} << 20);

// Derivations are slow on purpose; a reader derives once per distinct salt,
// count and password, and refuses archives that would make it derive without
// end: at most maxDerivations of them, costing at most roundBudget rounds.
class KeyCache {
  public:
    explicit KeyCache(size_t maxDerivations = 16, uint64_t roundBudget = DefaultDerivationBudget)
        : MaxDerivations(maxDerivations), RoundBudget(roundBudget) {}
    // Null when another derivation would pass either limit (see Refusal()).
    const Rar5Keys* Get(std::string_view password, const Salt& salt, int kdfCount);
    // Why the last Get gave null.
    const std::string& Refusal() const { return Why; }
    uint64_t RoundsSpent() const { return Spent; }

  private:
    struct Derived {
        SecretText Password;
        std::unique_ptr<Rar5Keys> Keys;
    };
    size_t MaxDerivations;
    uint64_t RoundBudget;
    uint64_t Spent = 0;
    size_t Count = 0;
    std::string Why;
    // By salt and count; the password is compared, never used as a key.
    std::map<std::string, std::vector<Derived>> Known;
};

}  // namespace qolt
