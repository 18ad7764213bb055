// Windows: each message through CNG in turn; CNG gives no way to interleave chains.
#include <stdexcept>

#include "AesCbc.h"
#include "AesCbcTogether.h"

namespace qolt {

void EncryptCbcTogether(const std::array<uint8_t, 32>& key, CbcMessage* messages, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (messages[i].Size % 16 != 0)
            throw std::invalid_argument("AES-CBC data is not whole blocks");
    }
    AesCbc cipher;
    for (size_t i = 0; i < count; ++i) {
        cipher.StartEncrypt(key, messages[i].Iv);
        cipher.Update(messages[i].Data, messages[i].Data, messages[i].Size);
    }
}

}  // namespace qolt
