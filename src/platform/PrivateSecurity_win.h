#pragma once

#include <windows.h>

namespace qolt {

// A security descriptor that grants full access to the current user and to
// SYSTEM alone and inherits nothing from the folders above: the Windows form
// of the owner-only modes the POSIX edition gives private files. For a folder
// its entries pass on to what the folder will hold.
class PrivateSecurity {
  public:
    enum class Object { File, Folder };

    explicit PrivateSecurity(Object object);
    ~PrivateSecurity();
    PrivateSecurity(const PrivateSecurity&) = delete;
    PrivateSecurity& operator=(const PrivateSecurity&) = delete;

    // False when the current user could not be told; nothing is then private.
    bool IsValid() const { return Descriptor != nullptr; }
    // For CreateFileW and CreateDirectoryW; only while IsValid().
    SECURITY_ATTRIBUTES* Attributes();
    // Puts the DACL on an object that already existed (the handle with
    // WRITE_DAC), dropping what it inherited.
    [[nodiscard]] bool ApplyTo(HANDLE object) const;

  private:
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    SECURITY_ATTRIBUTES Attributes_{};
};

}  // namespace qolt
