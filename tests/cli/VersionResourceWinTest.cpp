// Every program of the Windows edition carries a version resource: Explorer's
// details, SmartScreen and the installer show it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WidePath_win.h"

namespace qolt {
namespace {

std::string StringValue(std::vector<BYTE>& block, const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT length = 0;
    // The key names the string table for language 0804, simplified Chinese, and code page 04b0,
    // Unicode. Strings stored under another language are not found.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
    // The length is tested for 0 before the subtraction below, where an unsigned 0 - 1 would wrap
    // around.
    if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) ||
        length == 0)
        return "<none>";
    // The length counts the closing null, which is left out. The value points into the block, so
    // it is copied while the block lives.
    return FromWide(std::wstring(value, length - 1));
}

TEST(VersionResource, EachProgramNamesProductVersionAndAChineseDescription) {
    const std::string out = QOLT_OUT_DIR;
    const struct {
        std::string Path;
        const char* File;
        const char* Description;
    } programs[] = {
        {out + "\\photopack.exe", "photopack.exe", "检查并压缩批量导入的相片"},
        {out + "\\photopack-cli.exe", "photopack-cli.exe", "检查并压缩批量导入的相片（命令行）"},
        {out + "\\bin\\rar.exe", "rar.exe", "photopack 的 RAR 5.0 压包程序"},
        {out + "\\bin\\unrar.exe", "unrar.exe", "photopack 的 RAR 5.0 测试和解包程序"},
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(program.File);
        const std::wstring path = WidePath(program.Path);
        DWORD ignored = 0;
        // The size is asked for first so that the buffer can be made to fit; 0 means failure. An
        // ASSERT leaves the whole test, so the programs after a failing one are not looked at.
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_GT(size, 0u) << GetLastError();
        std::vector<BYTE> block(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The root path gives the fixed, binary part of the resource. The pointer leads into block
        // and is valid only as long as block is.
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
        // Each 32-bit half packs two numbers: an MS of 0x00020005 and an LS of 0x00010000 read as
        // 2.5.1. The fourth number is left out because PROJECT_VERSION is compared as three.
        const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                    std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                    std::to_string(HIWORD(fixed->dwFileVersionLS));
        EXPECT_EQ(version, PROJECT_VERSION);
        EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        EXPECT_EQ(StringValue(block, L"FileDescription"), program.Description);
        EXPECT_EQ(StringValue(block, L"ProductName"), "photopack 相片检查压包");
        EXPECT_EQ(StringValue(block, L"ProductVersion"), PROJECT_VERSION);
        // The string form has all four parts, the last one fixed at 0.
        EXPECT_EQ(StringValue(block, L"FileVersion"), std::string(PROJECT_VERSION) + ".0");
        EXPECT_EQ(StringValue(block, L"OriginalFilename"), program.File);
    }
}

// The manifest Windows reads at start: long paths beyond 260 characters, the
// UTF-8 code page, and no elevation asked for.
TEST(ProgramManifest, BothProgramsDeclareLongPathsUtf8AndRunAsTheInvoker) {
    for (const char* name : {"photopack.exe", "photopack-cli.exe"}) {
        SCOPED_TRACE(name);
        // Loaded as data, the program's code does not run; only its resources are mapped.
        const HMODULE module =
            LoadLibraryExW(WidePath(std::string(QOLT_OUT_DIR) + "\\" + name).c_str(), nullptr,
                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << GetLastError();
        // Type 24 is the manifest resource type, and 1 is the ID under which a program carries its
        // own manifest.
        const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        ASSERT_NE(found, nullptr);
        const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
        // The bytes lie inside the mapped module, so they are copied before FreeLibrary unmaps it.
        const std::string manifest(bytes, SizeofResource(module, found));
        FreeLibrary(module);
        EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                                "WindowsSettings\">true</longPathAware>"),
                  std::string::npos)
            << manifest;
        // The search starts at the closing bracket of the opening tag, so its attributes do not
        // matter.
        EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos);
        EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
    }
}

}  // namespace
}  // namespace qolt
