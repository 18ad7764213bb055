/*
 * Checks where the archive password comes from, what form counts as well formed and how its length
 * is counted. ReadArchivePassword takes a non-empty environment variable first and otherwise the
 * first line of a file in the given directory; no usable value gives an empty optional, not an
 * empty string.
 */
#include "packer/ArchivePassword.h"

#include <gtest/gtest.h>

#include "PackerFixtures.h"

namespace qolt {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

// One combination of variable and file. An empty variable and an absent one are separate cases,
// though both lead on to the file.
struct PasswordCase {
    std::string Name;
    std::optional<std::string> Variable;
    std::optional<std::string> FileBytes;  // none: no file
    std::optional<std::string> Expected;
};

TEST(ReadArchivePassword, VariableFirstThenFirstLineOfTheFile) {
    const std::vector<PasswordCase> cases = {
        {"variable wins", "fromvariable", "fromfile\n", "fromvariable"},
        {"variable alone", "fromvariable", std::nullopt, "fromvariable"},
        {"empty variable falls back", "", "fromfile\n", "fromfile"},
        {"first line only", std::nullopt, "first\nsecond\n", "first"},
        {"windows line end", std::nullopt, "first\r\nsecond\r\n", "first"},
        {"no line end", std::nullopt, "only", "only"},
        {"used as given", std::nullopt, " a b \t\n", " a b \t"},
        {"variable as given", " x y ", std::nullopt, " x y "},
        {"empty file", std::nullopt, "", std::nullopt},
        {"empty first line", std::nullopt, "\nsecond\n", std::nullopt},
        {"empty windows line", std::nullopt, "\r\nsecond\n", std::nullopt},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt},
        {"empty variable, no file", "", std::nullopt, std::nullopt},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new directory for each case, so that a password file from an earlier case cannot be
        // found.
        TempDir dir;
        ScopedEnv env(ArchivePasswordVariable, c.Variable);
        if (c.FileBytes) WriteFile(dir.Path() / ArchivePasswordFileName, *c.FileBytes);
        EXPECT_EQ(ReadArchivePassword(dir.Str()), c.Expected);
        // The directory may also come without its final delimiter.
        EXPECT_EQ(ReadArchivePassword(dir.Path().string()), c.Expected);
    }
}

TEST(ReadArchivePassword, DirectoryInPlaceOfTheFileGivesNone) {
    TempDir dir;
    ScopedEnv env(ArchivePasswordVariable, std::nullopt);
    // The name exists but cannot be read as a file. That counts as no password and raises no
    // error.
    std::filesystem::create_directory(dir.Path() / ArchivePasswordFileName);
    EXPECT_EQ(ReadArchivePassword(dir.Str()), std::nullopt);
}

TEST(IsWellFormedArchivePassword, TwentyTwoLowerCaseLettersAndDigits) {
    EXPECT_TRUE(IsWellFormedArchivePassword("k3j2c3o6f4l4e1q5m9x2al"));
    EXPECT_TRUE(IsWellFormedArchivePassword("abcdefghijklmnopqrstuv"));
    EXPECT_TRUE(IsWellFormedArchivePassword("0123456789012345678901"));
    // Each refused value breaks one rule: the length in the first two, then a capital, a hyphen
    // and a space at the right length of 22.
    EXPECT_FALSE(IsWellFormedArchivePassword("k3f3c8o5h5y2l2m5j1w7h"));    // 21
    EXPECT_FALSE(IsWellFormedArchivePassword("k3a1z5f7p6i1f5e0i1s0see"));  // 23
    EXPECT_FALSE(IsWellFormedArchivePassword("K3f6u4a7i1h2k3i5x5i6oc"));
    EXPECT_FALSE(IsWellFormedArchivePassword("k3f3c8o5h5y2l2m5j1w7h-"));
    EXPECT_FALSE(IsWellFormedArchivePassword("k3f3c8o5h5y2l2m5j1w7h "));
    EXPECT_FALSE(IsWellFormedArchivePassword(""));
}

TEST(PasswordLength, CountsCharactersNotBytes) {
    // "a密b码" takes 1 + 3 + 1 + 3 = 8 bytes in UTF-8 but counts as 4 characters.
    const std::vector<std::pair<std::string, size_t>> cases = {
        {"", 0},     {"r", 1},      {"1234567", 7},  {"12345678", 8},
        {"密码", 2}, {"a密b码", 4}, {"\xFF\xFE", 2},  // stray bytes count one each
    };
    for (const auto& [password, length] : cases) EXPECT_EQ(PasswordLength(password), length);
}

}  // namespace
}  // namespace qolt
