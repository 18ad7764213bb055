// The extractor's archive reader on arbitrary bytes, without a password.
#include "ReadWholeArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qolt::fuzz::ReadWholeArchive(data, size, "");
    return 0;
}
