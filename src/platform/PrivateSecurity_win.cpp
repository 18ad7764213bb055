/*
 * Turns the SID of the process's user into an SDDL string, and that into a security descriptor
 * which the object owns until its destructor frees it. If either step fails, Descriptor stays
 * null, and ApplyTo then returns false without touching its handle. Attributes lends the
 * descriptor to calls that create something, while ApplyTo takes the DACL out of it for something
 * already open.
 */
#include "PrivateSecurity_win.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

namespace qolt {
namespace {

std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    // This call only asks for the size, as no buffer is given; a size still 0 means there is
    // nothing to fetch, and the second call is skipped.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    const bool got = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!got) return {};
    wchar_t* text = nullptr;
    // The SID lies inside buffer, so buffer has to live until the text is made.
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return {};
    std::wstring sid(text);
    LocalFree(text);
    return sid;
}

}  // namespace

PrivateSecurity::PrivateSecurity(Object object) {
    const std::wstring user = CurrentUserSid();
    if (user.empty()) return;
    // "P": protected, so that nothing of the parent's entries is added.
    const std::wstring flags = object == Object::Folder ? L"OICI" : L"";
    // For a folder and a user S-1-5-21-7 this reads D:P(A;OICI;FA;;;S-1-5-21-7)(A;OICI;FA;;;SY);
    // for a file the flags field is empty.
    const std::wstring sddl = L"D:P(A;" + flags + L";FA;;;" + user + L")(A;" + flags + L";FA;;;SY)";
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &Descriptor, nullptr))
        Descriptor = nullptr;
}

PrivateSecurity::~PrivateSecurity() {
    if (Descriptor) LocalFree(Descriptor);
}

SECURITY_ATTRIBUTES* PrivateSecurity::Attributes() {
    // The result points into this object and must not outlive it.
    Attributes_ = {sizeof Attributes_, Descriptor, FALSE};
    return &Attributes_;
}

// SetSecurityInfo receives the bare ACL, without the descriptor's "P", so the protected flag has
// to be passed again here.
bool PrivateSecurity::ApplyTo(HANDLE object) const {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    return Descriptor && GetSecurityDescriptorDacl(Descriptor, &present, &dacl, &defaulted) &&
           present &&
           SetSecurityInfo(object, SE_FILE_OBJECT,
                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                           nullptr, dacl, nullptr) == ERROR_SUCCESS;
}

}  // namespace qolt
