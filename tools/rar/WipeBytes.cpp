/*
 * Zeroes memory through explicit_bzero, which the compiler may not optimise away.
 */
#include <string.h>

#include "SecretText.h"

namespace qolt {

void WipeBytes(void* data, size_t size) {
    if (data && size > 0) explicit_bzero(data, size);
}

}  // namespace qolt
