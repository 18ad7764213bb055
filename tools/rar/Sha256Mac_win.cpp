// Sha256Mac.cpp with Windows' CNG in place of OpenSSL.
#include "Sha256Mac.h"

#include "CngStatus_win.h"

namespace qolt {
namespace {

// The flags choose the kind of hash: 0 gives plain SHA-256, BCRYPT_ALG_HANDLE_HMAC_FLAG the keyed
// one.
BCRYPT_ALG_HANDLE Provider(ULONG flags) {
    BCRYPT_ALG_HANDLE alg = nullptr;
    CheckCng(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, flags), "SHA-256");
    return alg;
}

// Process-wide providers: CNG lets threads share them.
BCRYPT_ALG_HANDLE Sha256Provider() {
    // A static local is set up once even when threads race to the first call. If an exception
    // leaves Provider, it stays unset and the next call tries again.
    static const BCRYPT_ALG_HANDLE provider = Provider(0);
    return provider;
}

BCRYPT_ALG_HANDLE HmacSha256Provider() {
    static const BCRYPT_ALG_HANDLE provider = Provider(BCRYPT_ALG_HANDLE_HMAC_FLAG);
    return provider;
}

// A reusable hash: each finish starts again from the key's state.
BCRYPT_HASH_HANDLE NewHash(BCRYPT_ALG_HANDLE provider, const uint8_t* key, size_t keySize) {
    // An empty key still needs a valid pointer.
    static uint8_t noKey = 0;
    BCRYPT_HASH_HANDLE handle = nullptr;
    // The null object buffer of size 0 has CNG allocate the hash object itself, to be freed by
    // BCryptDestroyHash. The const_cast is there because CNG's parameters are not const; the key
    // is only read.
    CheckCng(
        BCryptCreateHash(provider, &handle, nullptr, 0, const_cast<PUCHAR>(keySize ? key : &noKey),
                         static_cast<ULONG>(keySize), BCRYPT_HASH_REUSABLE_FLAG),
        "HMAC-SHA256 unavailable");
    return handle;
}

void Finish(BCRYPT_HASH_HANDLE handle, const uint8_t* data, size_t size, Sha256Digest& out) {
    CheckCng(BCryptHashData(handle, const_cast<PUCHAR>(data), static_cast<ULONG>(size), 0),
             "HMAC-SHA256");
    // CNG wants the output size to match the digest length exactly, which the 32 bytes of
    // Sha256Digest do.
    CheckCng(BCryptFinishHash(handle, out.data(), static_cast<ULONG>(out.size()), 0),
             "HMAC-SHA256");
}

Sha256Digest OneShot(BCRYPT_ALG_HANDLE provider, const uint8_t* key, size_t keySize,
                     const uint8_t* data, size_t size) {
    const BCRYPT_HASH_HANDLE handle = NewHash(provider, key, keySize);
    Sha256Digest out{};
    try {
        Finish(handle, data, size, out);
    } catch (...) {
        // The handle is a plain value without a destructor, so it must be destroyed on the failing
        // path as well as on the normal one.
        BCryptDestroyHash(handle);
        throw;
    }
    BCryptDestroyHash(handle);
    return out;
}

}  // namespace

struct RepeatedHmacSha256::State {
    BCRYPT_HASH_HANDLE Handle = nullptr;
};

RepeatedHmacSha256::RepeatedHmacSha256(std::string_view key) : Own(new State) {
    try {
        Own->Handle =
            NewHash(HmacSha256Provider(), reinterpret_cast<const uint8_t*>(key.data()), key.size());
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so State is freed
        // here; no hash exists yet that would need destroying.
        delete Own;
        throw;
    }
}

RepeatedHmacSha256::~RepeatedHmacSha256() {
    BCryptDestroyHash(Own->Handle);
    delete Own;
}

// The data runs through the one handle kept in State, so two threads must not call this on the
// same object at once.
void RepeatedHmacSha256::Compute(const uint8_t* data, size_t size, Sha256Digest& out) {
    Finish(Own->Handle, data, size, out);
}

Sha256Digest HmacSha256(const Sha256Digest& key, const uint8_t* data, size_t size) {
    return OneShot(HmacSha256Provider(), key.data(), key.size(), data, size);
}

Sha256Digest Sha256(const uint8_t* data, size_t size) {
    // Plain SHA-256 has no key: NewHash replaces the null pointer with its own dummy byte and
    // passes length 0.
    return OneShot(Sha256Provider(), nullptr, 0, data, size);
}

}  // namespace qolt
