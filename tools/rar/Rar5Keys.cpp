#include "Rar5Keys.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <cstring>
#include <stdexcept>

namespace qolt {
namespace {

std::array<uint8_t, 32> Pbkdf2(const std::string& password, const Salt& salt, uint64_t rounds) {
    std::array<uint8_t, 32> out{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), static_cast<int>(rounds), EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

std::array<uint8_t, 32> HmacSha256(const std::array<uint8_t, 32>& key, const uint8_t* data,
                                   size_t size) {
    std::array<uint8_t, 32> out{};
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data, size, out.data(), &len))
        throw std::runtime_error("HMAC failed");
    return out;
}

}  // namespace

Rar5Keys DeriveRar5Keys(const std::string& password, const Salt& salt, int kdfCount) {
    if (kdfCount < 0 || kdfCount > MaxKdfCount) throw std::invalid_argument("KDF count");
    const uint64_t n = uint64_t{1} << kdfCount;
    Rar5Keys keys;
    keys.Key = Pbkdf2(password, salt, n);
    keys.HashKey = Pbkdf2(password, salt, n + 16);
    const std::array<uint8_t, 32> value = Pbkdf2(password, salt, n + 32);
    for (int i = 0; i < 8; ++i)
        keys.Check[i] = value[i] ^ value[i + 8] ^ value[i + 16] ^ value[i + 24];
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(keys.Check.data(), 8, digest);
    std::memcpy(keys.Check.data() + 8, digest, 4);
    return keys;
}

bool CheckValueIntact(const CheckValue& check) {
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(check.data(), 8, digest);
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
