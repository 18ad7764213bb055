// Rar5Keys.cpp with Windows' CNG in place of OpenSSL: the same derivation, the
// same chain walked once, checked by the same vectors.
#include "Rar5Keys.h"

#include <cstring>
#include <stdexcept>

#include "CngStatus_win.h"

namespace qolt {
namespace {

using Block = std::array<uint8_t, 32>;
constexpr size_t kSha256Size = 32;

BCRYPT_ALG_HANDLE Provider(ULONG flags) {
    BCRYPT_ALG_HANDLE alg = nullptr;
    CheckCng(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, flags), "SHA-256");
    return alg;
}

// Process-wide providers: CNG lets threads share them.
BCRYPT_ALG_HANDLE Sha256Provider() {
    static const BCRYPT_ALG_HANDLE provider = Provider(0);
    return provider;
}

BCRYPT_ALG_HANDLE HmacSha256Provider() {
    static const BCRYPT_ALG_HANDLE provider = Provider(BCRYPT_ALG_HANDLE_HMAC_FLAG);
    return provider;
}

// A keyed SHA-256 (or plain, with no key) that can be finished again and again:
// each Compute() starts from the key's precomputed state.
class Hash {
  public:
    Hash(BCRYPT_ALG_HANDLE provider, const uint8_t* key, size_t keySize) {
        // An empty key still needs a valid pointer.
        static uint8_t noKey = 0;
        CheckCng(BCryptCreateHash(provider, &Handle, nullptr, 0,
                                  const_cast<PUCHAR>(keySize ? key : &noKey),
                                  static_cast<ULONG>(keySize), BCRYPT_HASH_REUSABLE_FLAG),
                 "HMAC-SHA256 unavailable");
    }
    ~Hash() { BCryptDestroyHash(Handle); }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    void Compute(const uint8_t* data, size_t size, uint8_t* out) {
        CheckCng(BCryptHashData(Handle, const_cast<PUCHAR>(data), static_cast<ULONG>(size), 0),
                 "HMAC-SHA256");
        CheckCng(BCryptFinishHash(Handle, out, kSha256Size, 0), "HMAC-SHA256");
    }

  private:
    BCRYPT_HASH_HANDLE Handle = nullptr;
};

void Sha256(const uint8_t* data, size_t size, uint8_t* out) {
    Hash(Sha256Provider(), nullptr, 0).Compute(data, size, out);
}

// PBKDF2-HMAC-SHA256 of one block is the XOR of the chain U1..Un. The key, the hash
// key and the check value sit at n, n + 16 and n + 32 of one chain, so the chain
// is walked once rather than three times.
void DerivePbkdf2Points(const std::string& password, const Salt& salt, uint64_t n, Block& key,
                        Block& hashKey, Block& checkSource) {
    Hash mac(HmacSha256Provider(), reinterpret_cast<const uint8_t*>(password.data()),
             password.size());
    uint8_t first[sizeof(Salt) + 4];
    std::memcpy(first, salt.data(), salt.size());
    const uint8_t blockIndex[4] = {0, 0, 0, 1};
    std::memcpy(first + salt.size(), blockIndex, 4);

    Block u;
    mac.Compute(first, sizeof first, u.data());
    Block sum = u;
    for (uint64_t round = 1;; ++round) {
        if (round == n) key = sum;
        if (round == n + 16) hashKey = sum;
        if (round == n + 32) {
            checkSource = sum;
            return;
        }
        mac.Compute(u.data(), u.size(), u.data());
        for (size_t i = 0; i < sum.size(); ++i) sum[i] ^= u[i];
    }
}

std::array<uint8_t, 32> HmacSha256(const std::array<uint8_t, 32>& key, const uint8_t* data,
                                   size_t size) {
    std::array<uint8_t, 32> out{};
    Hash(HmacSha256Provider(), key.data(), key.size()).Compute(data, size, out.data());
    return out;
}

}  // namespace

Rar5Keys DeriveRar5Keys(const std::string& password, const Salt& salt, int kdfCount) {
    if (kdfCount < 0 || kdfCount > MaxKdfCount) throw std::invalid_argument("KDF count");
    const uint64_t n = uint64_t{1} << kdfCount;
    Rar5Keys keys;
    Block value;
    DerivePbkdf2Points(password, salt, n, keys.Key, keys.HashKey, value);
    for (int i = 0; i < 8; ++i)
        keys.Check[i] = value[i] ^ value[i + 8] ^ value[i + 16] ^ value[i + 24];
    uint8_t digest[kSha256Size];
    Sha256(keys.Check.data(), 8, digest);
    std::memcpy(keys.Check.data() + 8, digest, 4);
    return keys;
}

bool CheckValueIntact(const CheckValue& check) {
    uint8_t digest[kSha256Size];
    Sha256(check.data(), 8, digest);
    return std::memcmp(check.data() + 8, digest, 4) == 0;
}

uint32_t TweakCrc(const std::array<uint8_t, 32>& hashKey, uint32_t crc) {
    const uint8_t le[4] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                           static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
    const std::array<uint8_t, 32> mac = HmacSha256(hashKey, le, sizeof le);
    uint32_t out = 0;
    for (size_t i = 0; i < mac.size(); ++i) out ^= static_cast<uint32_t>(mac[i]) << (8 * (i % 4));
    return out;
}

std::array<uint8_t, 32> TweakHash(const std::array<uint8_t, 32>& hashKey,
                                  const std::array<uint8_t, 32>& hash) {
    return HmacSha256(hashKey, hash.data(), hash.size());
}

const Rar5Keys* KeyCache::Get(const std::string& password, const Salt& salt, int kdfCount) {
    std::string id(reinterpret_cast<const char*>(salt.data()), salt.size());
    id.push_back(static_cast<char>(kdfCount));
    id += password;
    auto it = Known.find(id);
    if (it != Known.end()) return it->second.get();
    if (Known.size() >= MaxDerivations) return nullptr;
    auto keys = std::make_unique<Rar5Keys>(DeriveRar5Keys(password, salt, kdfCount));
    return Known.emplace(std::move(id), std::move(keys)).first->second.get();
}

}  // namespace qolt
