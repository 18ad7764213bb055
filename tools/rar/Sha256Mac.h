#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qolt {

using Sha256Digest = std::array<uint8_t, 32>;

// HMAC-SHA256 under one key, computed again and again from the key's
// precomputed state: the inner loop of PBKDF2. Throws when the crypto
// library refuses.
class RepeatedHmacSha256 {
  public:
    explicit RepeatedHmacSha256(std::string_view key);
    ~RepeatedHmacSha256();
    RepeatedHmacSha256(const RepeatedHmacSha256&) = delete;
    RepeatedHmacSha256& operator=(const RepeatedHmacSha256&) = delete;

    void Compute(const uint8_t* data, size_t size, Sha256Digest& out);

  private:
    struct State;
    State* Own;
};

Sha256Digest HmacSha256(const Sha256Digest& key, const uint8_t* data, size_t size);
Sha256Digest Sha256(const uint8_t* data, size_t size);

}  // namespace qolt
