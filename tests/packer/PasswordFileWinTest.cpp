// The archive-password file's notice on Windows: decided by the file's DACL.

#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "WinTempDir.h"
#include "packer/ArchivePassword.h"
#include "packer/PackReasons.h"
#include "platform/FileAccess.h"
#include "platform/FileAccess_win.h"
#include "platform/WidePath_win.h"

namespace qolt {
namespace {

using test::MakeWinDirectory;
using test::WinTempDir;
using test::WriteWinFile;

using Bytes = std::vector<BYTE>;

// CreateWellKnownSid takes the buffer's capacity in size and puts the SID's real length there, to
// which the vector is then cut.
Bytes WellKnown(WELL_KNOWN_SID_TYPE type) {
    Bytes sid(SECURITY_MAX_SID_SIZE);
    DWORD size = SECURITY_MAX_SID_SIZE;
    EXPECT_TRUE(CreateWellKnownSid(type, nullptr, sid.data(), &size)) << type;
    sid.resize(size);
    return sid;
}

Bytes CurrentUser() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    // Room for a TOKEN_USER and the SID it points to, which takes at most 68 bytes.
    Bytes buffer(512);
    DWORD size = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(),
                                    static_cast<DWORD>(buffer.size()), &size));
    CloseHandle(token);
    // The SID lies inside buffer, so its bytes are copied out before buffer goes.
    const PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const auto* first = static_cast<const BYTE*>(user);
    return Bytes(first, first + GetLengthSid(user));
}

struct Ace {
    bool Allow;
    WELL_KNOWN_SID_TYPE Who;  // WinNullSid stands for the current user
    ACCESS_MASK Rights;
};

// A DACL and the verdict expected for it. Aces stand in the order they are evaluated; NoDacl means
// a null DACL, which grants everybody everything, unlike an empty one, which grants nothing.
struct AclCase {
    const char* Name;
    bool NoDacl;
    std::vector<Ace> Aces;
    bool OpenToOthers;
};

constexpr ACCESS_MASK Read = FILE_GENERIC_READ;
constexpr ACCESS_MASK Write = FILE_GENERIC_WRITE;
constexpr ACCESS_MASK All = FILE_ALL_ACCESS;
// Who has to be a well-known type and the current user has none, so a type that no case needs for
// itself marks it; MakeDacl swaps in the real SID.
constexpr WELL_KNOWN_SID_TYPE Me = WinNullSid;

const std::vector<AclCase>& Cases() {
    // Order decides: each right goes by the first ACE that mentions it. With Read denied to Users
    // and Read | Write allowed after it, the write rights are still granted, so the file is open;
    // with both denied to Everyone first, the later Users entry adds nothing. The right to change
    // the DACL counts as open too, since its holder could grant themselves the rest, while reading
    // attributes does not.
    static const std::vector<AclCase> cases = {
        {"owner only", false, {{true, Me, All}}, false},
        {"owner and administrators",
         false,
         {{true, Me, All}, {true, WinBuiltinAdministratorsSid, All}},
         false},
        {"everyone reads", false, {{true, Me, All}, {true, WinWorldSid, Read}}, true},
        {"users read", false, {{true, Me, All}, {true, WinBuiltinUsersSid, Read}}, true},
        {"authenticated users read",
         false,
         {{true, Me, All}, {true, WinAuthenticatedUserSid, Read}},
         true},
        {"everyone writes", false, {{true, Me, All}, {true, WinWorldSid, Write}}, true},
        {"users may change its permissions",
         false,
         {{true, Me, All}, {true, WinBuiltinUsersSid, WRITE_DAC}},
         true},
        {"users may only see its attributes",
         false,
         {{true, Me, All}, {true, WinBuiltinUsersSid, FILE_READ_ATTRIBUTES | SYNCHRONIZE}},
         false},
        {"everyone denied before users allowed",
         false,
         {{false, WinWorldSid, Read | Write}, {true, Me, All}, {true, WinBuiltinUsersSid, Read}},
         false},
        {"users denied reading, allowed writing",
         false,
         {{false, WinBuiltinUsersSid, Read}, {true, WinBuiltinUsersSid, Read | Write}},
         true},
        {"users allowed before everyone denied",
         false,
         {{true, Me, All}, {true, WinBuiltinUsersSid, Read}, {false, WinWorldSid, Read}},
         true},
        {"empty dacl", false, {}, false},
        {"no dacl", true, {}, true},
    };
    return cases;
}

// The case's DACL, built in memory; its bytes hold an ACL.
Bytes MakeDacl(const AclCase& c) {
    // The longest case has three ACEs: 8 bytes of ACL header and up to 8 + 68 for each make 236,
    // well below 1024.
    Bytes buffer(1024);
    auto* acl = reinterpret_cast<ACL*>(buffer.data());
    EXPECT_TRUE(InitializeAcl(acl, static_cast<DWORD>(buffer.size()), ACL_REVISION));
    // Each Add call appends, so the ACEs keep the case's order, even one that puts an allow before
    // a deny.
    for (const Ace& ace : c.Aces) {
        Bytes sid = ace.Who == Me ? CurrentUser() : WellKnown(ace.Who);
        EXPECT_TRUE(ace.Allow ? AddAccessAllowedAce(acl, ACL_REVISION, ace.Rights, sid.data())
                              : AddAccessDeniedAce(acl, ACL_REVISION, ace.Rights, sid.data()))
            << c.Name;
    }
    // An ACL holds no pointers, so the bytes stay valid wherever the vector is moved.
    return buffer;
}

// Type, flags, rights and SID of every ACE, for comparing two DACLs.
std::vector<std::string> Described(const ACL* dacl) {
    std::vector<std::string> out;
    // A null DACL gets a text of its own, as an ACL without ACEs gives an empty list and the two
    // mean opposite things.
    if (dacl == nullptr) return {"no dacl"};
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(const_cast<ACL*>(dacl), i, &raw)) return {"unreadable"};
        // Allowed and denied ACEs share one layout (header, mask, SID), so the one cast serves
        // both.
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
        const auto* sid = reinterpret_cast<const BYTE*>(&ace->SidStart);
        // An allowed, uninherited Read for Everyone gives 0/0/1179785.1.1.0.0.0.0.0.1.0.0.0.0:
        // type 0, flags 0, mask 0x120089, then the SID's twelve bytes.
        std::string text = std::to_string(ace->Header.AceType) + "/" +
                           std::to_string(ace->Header.AceFlags) + "/" + std::to_string(ace->Mask);
        for (DWORD b = 0; b < GetLengthSid(const_cast<BYTE*>(sid)); ++b) {
            text += '.';
            text += std::to_string(sid[b]);
        }
        out.push_back(text);
    }
    return out;
}

// The DACL Windows reports for the file, described; empty when it cannot be read.
std::optional<std::vector<std::string>> FileDacl(const std::string& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(WidePath(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return std::nullopt;
    // dacl points into descriptor, so it is described before the descriptor is freed.
    auto described = Described(dacl);
    LocalFree(descriptor);
    return described;
}

// Sets exactly this DACL on the file, nothing inherited; false unless Windows then reports
// the same DACL back.
bool SetFileDacl(const std::string& path, const AclCase& c) {
    Bytes buffer = MakeDacl(c);
    ACL* acl = c.NoDacl ? nullptr : reinterpret_cast<ACL*>(buffer.data());
    std::wstring wide = WidePath(path);
    if (SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, acl, nullptr) != ERROR_SUCCESS)
        return false;
    // An unreadable DACL is an empty optional, which equals no list, so the result is false then
    // as well.
    return FileDacl(path) == Described(acl);
}

// Works in memory alone, so each case is decided whatever the file system can store.
TEST(WindowsPasswordFile, DaclDecidesWhetherOthersMayReadOrWrite) {
    for (const AclCase& c : Cases()) {
        Bytes buffer = MakeDacl(c);
        const ACL* acl = c.NoDacl ? nullptr : reinterpret_cast<const ACL*>(buffer.data());
        EXPECT_EQ(DaclOpensToOthers(acl), c.OpenToOthers) << c.Name;
    }
}

TEST(WindowsPasswordFile, TheFilesOwnDaclDecidesTheNotice) {
    WinTempDir dir("密码");
    std::vector<std::string> inexpressible;
    for (const AclCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const std::string folder = dir / (std::string("程序 ") + c.Name);
        MakeWinDirectory(folder);
        const std::string file = folder + "\\" + ArchivePasswordFileName;
        WriteWinFile(file, "k3v9q2m7x1p8r4t6w0z5ab\r\n");
        // Whatever DACL the file holds now, the check reads that one.
        PACL fresh = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_EQ(
            GetNamedSecurityInfoW(WidePath(file).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &fresh, nullptr, &descriptor),
            ERROR_SUCCESS);
        EXPECT_EQ(OthersMayAccessFile(file), DaclOpensToOthers(fresh));
        LocalFree(descriptor);

        // A DACL that does not come back as set cannot back the case's verdict, so the case is
        // noted and skipped rather than failed.
        if (!SetFileDacl(file, c)) {
            inexpressible.push_back(c.Name);
            continue;
        }
        EXPECT_EQ(OthersMayAccessFile(file), c.OpenToOthers);
        // The folder is passed with its final backslash, and FilePath has to equal the path built
        // above to the character.
        const ArchivePasswordSetting setting = ReadArchivePasswordSetting(folder + "\\");
        EXPECT_EQ(setting.OthersMayAccess, c.OpenToOthers);
        EXPECT_EQ(setting.FilePath, file);
    }
    if (!inexpressible.empty()) {
        // Wine keeps a file's permissions as POSIX mode bits, not as the DACL set.
        std::cout << "wine did not keep the DACL set on the file for:";
        for (const std::string& n : inexpressible) std::cout << " [" << n << "]";
        std::cout << "; those cases are decided in memory only\n";
    }
}

// The name is tried twice: first while nothing exists there, then as a directory, which must not
// count as an open password file either.
TEST(WindowsPasswordFile, MissingFileOrAFolderIsNotReportedOpen) {
    WinTempDir dir("密码");
    EXPECT_FALSE(OthersMayAccessFile(dir / ArchivePasswordFileName));
    MakeWinDirectory(dir / ArchivePasswordFileName);
    EXPECT_FALSE(OthersMayAccessFile(dir / ArchivePasswordFileName));
    EXPECT_FALSE(ReadArchivePasswordSetting(dir.Path()).OthersMayAccess);
}

// The advice has to fit Windows: no chmod, but the three groups to look for, the Chinese word for
// Security, and the file's path.
TEST(WindowsPasswordFile, TheNoticeSaysHowToCloseItOnWindows) {
    const std::string notice = PasswordFileOpenToOthersNotice("C:\\照片程序\\archive-password");
    EXPECT_EQ(notice.find("chmod"), std::string::npos);
    for (const char* part :
         {"Everyone", "Users", "Authenticated Users", "“安全”", "C:\\照片程序\\archive-password"})
        EXPECT_NE(notice.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace qolt
