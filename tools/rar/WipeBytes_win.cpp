/*
 * Zeroes memory through SecureZeroMemory, which the compiler may not optimise away.
 */
#include <windows.h>

#include "SecretText.h"

namespace qolt {

void WipeBytes(void* data, size_t size) {
    if (data && size > 0) SecureZeroMemory(data, size);
}

}  // namespace qolt
