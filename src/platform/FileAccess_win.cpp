#include <windows.h>

#include <aclapi.h>

#include <array>

#include "FileAccess.h"
#include "FileAccess_win.h"
#include "WidePath_win.h"

namespace qolt {
namespace {

// Rights that read the secret, change it, or let the holder grant itself either.
constexpr ACCESS_MASK ReadOrWrite = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA |
                                    GENERIC_READ | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC |
                                    WRITE_OWNER;

// Everyone first: what is denied to it is denied to the other two as well.
constexpr std::array<WELL_KNOWN_SID_TYPE, 3> Others = {WinWorldSid, WinBuiltinUsersSid,
                                                       WinAuthenticatedUserSid};

struct OtherSids {
    std::array<std::array<BYTE, SECURITY_MAX_SID_SIZE>, Others.size()> Sids{};
    bool Made = true;

    OtherSids() {
        for (size_t i = 0; i < Others.size(); ++i) {
            DWORD size = SECURITY_MAX_SID_SIZE;
            Made = Made && CreateWellKnownSid(Others[i], nullptr, Sids[i].data(), &size);
        }
    }
    // Index into Others, or -1.
    int Find(PSID sid) {
        for (size_t i = 0; i < Others.size(); ++i)
            if (EqualSid(sid, Sids[i].data())) return static_cast<int>(i);
        return -1;
    }
};

}  // namespace

// Walks the ACEs in order, as Windows does: an allow counts for the rights no earlier deny
// took away from that group (or from Everyone).
bool DaclOpensToOthers(const ACL* dacl) {
    if (dacl == nullptr) return true;  // no DACL lets everybody do everything
    OtherSids others;
    if (!others.Made) return false;
    std::array<ACCESS_MASK, Others.size()> denied{};
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(const_cast<ACL*>(dacl), i, &raw)) return false;
        const auto* header = static_cast<const ACE_HEADER*>(raw);
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE)
            continue;
        // Both ACE types share this layout.
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        const int who = others.Find(&ace->SidStart);
        if (who < 0) continue;
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            denied[static_cast<size_t>(who)] |= ace->Mask;
            continue;
        }
        const ACCESS_MASK left =
            ace->Mask & ReadOrWrite & ~denied[static_cast<size_t>(who)] & ~denied[0];
        if (left != 0) return true;
    }
    return false;
}

bool OthersMayAccessFile(const std::string& path) {
    const std::wstring wide = WidePath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool open = DaclOpensToOthers(dacl);
    LocalFree(descriptor);
    return open;
}

std::string CloseToOthersAdvice(const std::string& path) {
    return "在文件属性的“安全”页中去掉 Everyone、Users 和 Authenticated Users 对它的权限：" + path;
}

}  // namespace qolt
