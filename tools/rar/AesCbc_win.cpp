#include "AesCbc.h"

#include <cstring>
#include <stdexcept>

#include "CngStatus_win.h"

// AesCbc.h names its opaque state after OpenSSL's cipher context; on Windows
// the same type holds CNG's key and the chaining value.
struct evp_cipher_ctx_st {
    BCRYPT_KEY_HANDLE Key = nullptr;
    // CNG writes the last cipher block back here, so the chain carries on from
    // one call to the next.
    std::array<uint8_t, 16> Chain{};
    bool Decrypting = false;
};

namespace qolt {
namespace {

// One provider for the whole process: CNG's algorithm handles may be shared by threads.
BCRYPT_ALG_HANDLE AesCbcProvider() {
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE alg = nullptr;
        CheckCng(BCryptOpenAlgorithmProvider(&alg, BCRYPT_AES_ALGORITHM, nullptr, 0), "AES");
        CheckCng(
            BCryptSetProperty(alg, BCRYPT_CHAINING_MODE,
                              reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                              sizeof(BCRYPT_CHAIN_MODE_CBC), 0),
            "AES-CBC");
        return alg;
    }();
    return provider;
}

}  // namespace

AesCbc::AesCbc() : Ctx(new EVP_CIPHER_CTX) {}

AesCbc::~AesCbc() {
    if (Ctx->Key) BCryptDestroyKey(Ctx->Key);
    delete Ctx;
}

void AesCbc::Start(bool encrypt, const std::array<uint8_t, 32>& key,
                   const std::array<uint8_t, 16>& iv) {
    // A fresh key object on every start, even for the same key: wine's CNG
    // keeps the chain inside the key object and carries it on when handed the
    // IV it last started from.
    if (Ctx->Key) BCryptDestroyKey(Ctx->Key);
    Ctx->Key = nullptr;
    Keyed = false;
    CheckCng(BCryptGenerateSymmetricKey(AesCbcProvider(), &Ctx->Key, nullptr, 0,
                                        const_cast<PUCHAR>(key.data()),
                                        static_cast<ULONG>(key.size()), 0),
             "AES init");
    Ctx->Chain = iv;
    Ctx->Decrypting = !encrypt;
    Encrypting = encrypt;
    Keyed = true;
}

void AesCbc::StartEncrypt(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 16>& iv) {
    Start(true, key, iv);
}

void AesCbc::StartDecrypt(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 16>& iv) {
    Start(false, key, iv);
}

void AesCbc::Update(const uint8_t* in, uint8_t* out, size_t size) {
    if (size % 16 != 0) throw std::invalid_argument("AES input is not whole blocks");
    if (!Ctx->Key) throw std::logic_error("AES used before a key was set");
    // CNG takes ULONG lengths; feed large buffers in slices.
    constexpr size_t kSlice = size_t{1} << 30;
    while (size > 0) {
        const size_t n = size < kSlice ? size : kSlice;
        ULONG written = 0;
        PUCHAR input = const_cast<PUCHAR>(in);
        const NTSTATUS status =
            Ctx->Decrypting
                ? BCryptDecrypt(Ctx->Key, input, static_cast<ULONG>(n), nullptr, Ctx->Chain.data(),
                                static_cast<ULONG>(Ctx->Chain.size()), out, static_cast<ULONG>(n),
                                &written, 0)
                : BCryptEncrypt(Ctx->Key, input, static_cast<ULONG>(n), nullptr, Ctx->Chain.data(),
                                static_cast<ULONG>(Ctx->Chain.size()), out, static_cast<ULONG>(n),
                                &written, 0);
        CheckCng(status, "AES");
        if (written != n) throw std::runtime_error("AES failed");
        in += n;
        out += n;
        size -= n;
    }
}

}  // namespace qolt
