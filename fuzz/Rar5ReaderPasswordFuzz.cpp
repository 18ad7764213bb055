// The extractor's archive reader on arbitrary bytes, with the password the
// seed archives were made with, so mutations reach the decrypted headers.
#include "ReadWholeArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qolt::fuzz::ReadWholeArchive(data, size, qolt::fuzz::SeedPassword);
    return 0;
}
