#pragma once

#include <windows.h>

#include <bcrypt.h>

#include <stdexcept>
#include <string>

namespace qolt {

// CNG reports failures as NTSTATUS values; the crypto code treats any of them
// as fatal, as it does OpenSSL's on POSIX.
inline void CheckCng(NTSTATUS status, const char* what) {
    if (status < 0) throw std::runtime_error(std::string(what) + " failed (CNG)");
}

}  // namespace qolt
