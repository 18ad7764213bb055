#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qolt {

// One message for EncryptCbcTogether, encrypted in place from its own IV.
struct CbcMessage {
    uint8_t* Data;
    size_t Size;  // a multiple of 16
    std::array<uint8_t, 16> Iv;
};

// AES-256-CBC encryption, without padding, of several messages under one key:
// exactly what each would give on its own. A CBC chain is one block after the
// other, each waiting on all of the one before, so one message alone leaves
// the processor's AES units idle most of the time; the chains of up to eight
// messages are interleaved instead. Without AES instructions each message goes
// through OpenSSL in turn. Throws std::invalid_argument for a size that is not
// whole blocks, before anything is encrypted.
void EncryptCbcTogether(const std::array<uint8_t, 32>& key, CbcMessage* messages, size_t count);

}  // namespace qolt
