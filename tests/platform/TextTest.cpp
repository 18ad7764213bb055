/*
 * Checks the conversions between UTF-8 and UTF-16 and the splitting of paths that use the forward
 * slash. Malformed text never makes a conversion fail; it turns into U+FFFD in a fixed number that
 * the tables pin down. DecodeUtf8 is tested one step at a time, since its reported length is what
 * moves a reader through the text. The path cases fix what each function does with missing,
 * doubled and trailing slashes.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/Path.h"
#include "platform/Text.h"

namespace qolt {
namespace {

TEST(Text, RoundTripsChineseAndAstralCharacters) {
    // The emoji lies beyond U+FFFF, so it takes four bytes in UTF-8 and a surrogate pair in
    // UTF-16.
    const std::string utf8 = "检查不通过：a😀z";
    const std::u16string utf16 = Utf8ToUtf16(utf8);
    EXPECT_EQ(utf16, u"检查不通过：a😀z");
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
}

TEST(Text, MalformedInputBecomesReplacementCharacters) {
    struct Case {
        std::string in;
        std::u16string out;
    };
    // The number of replacements depends on how much of a sequence could still have become valid.
    // E6 A3 is a proper beginning and gives one, while in ED A0 80 the second byte is already
    // impossible after ED, so all three bytes are replaced separately.
    const Case cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},                                      // byte that never starts a sequence
        {"\xE6\xA3", u"\uFFFD"},                            // truncated three-byte sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong encoding
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(Text, DecodingStepsOverSequencesAndMaximalBadSubparts) {
    struct Case {
        std::string In;
        char32_t CodePoint;
        size_t Length;
        bool Valid;
    };
    // Even for bad input the length is at least 1, so a loop that adds it to its position moves
    // on. E8 80 followed by "A" gives 2, leaving the "A" to be decoded next.
    const Case cases[] = {
        {"a", U'a', 1, true},
        {"\xC2\x85", 0x85, 2, true},
        {"\xE8\x80\x83", U'考', 3, true},
        {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
        {"\xE8\x80", 0xFFFD, 2, false},  // cut short: the whole beginning
        {"\xE8\x80"
         "A",
         0xFFFD, 2, false},                      // interrupted: up to the interruption
        {"\xE0\x80\x80", 0xFFFD, 1, false},      // overlong: the lead alone
        {"\xED\xA0\x80", 0xFFFD, 1, false},      // surrogate
        {"\xF4\x90\x80\x80", 0xFFFD, 1, false},  // past U+10FFFF
        {"\x80", 0xFFFD, 1, false},
        {"\xFF", 0xFFFD, 1, false},
    };
    for (const Case& c : cases) {
        const Utf8Step step = DecodeUtf8(c.In, 0);
        EXPECT_EQ(step.CodePoint, c.CodePoint) << c.In;
        EXPECT_EQ(step.Length, c.Length) << c.In;
        EXPECT_EQ(step.Valid, c.Valid) << c.In;
        // Bad input cannot make the round trip: its code point U+FFFD would be encoded as EF BF BD
        // and not as the original bytes.
        if (c.Valid) {
            std::string encoded;
            AppendUtf8(encoded, c.CodePoint);
            EXPECT_EQ(encoded, c.In);
        }
    }
}

TEST(Text, UnpairedSurrogatesBecomeReplacementCharacters) {
    const std::u16string lone{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    EXPECT_EQ(Utf16ToUtf8(lone),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

TEST(Path, SplitsAndDelimiters) {
    using Split = std::string (*)(std::string_view);
    struct Case {
        const char* What;
        Split Function;
        const char* In;
        const char* Out;
    };
    // ExtractFileDir keeps the final slash and gives nothing for a bare name, whereas DirectoryOf
    // drops the slash and gives "." so the result can be used as a folder. Both DirectoryOf and
    // WithoutTrailingSlashes keep one slash for the root, as "///" becomes "/" and not an empty
    // string.
    const Case cases[] = {
        {"dir", ExtractFileDir, "/photos/batch/a.jpg", "/photos/batch/"},
        {"dir", ExtractFileDir, "a.jpg", ""},
        {"name", ExtractFileName, "/photos/batch/a.jpg", "a.jpg"},
        {"name", ExtractFileName, "/photos/batch/", ""},
        {"name", ExtractFileName, "a.jpg", "a.jpg"},
        {"folder", DirectoryOf, "/photos/batch/a.jpg", "/photos/batch"},
        {"folder", DirectoryOf, "/a.jpg", "/"},
        {"folder", DirectoryOf, "a.jpg", "."},
        {"folder", DirectoryOf, "batch/", "batch"},
        {"folder", DirectoryOf, "", "."},
        {"with", WithTrailingSlash, "/photos/batch", "/photos/batch/"},
        {"with", WithTrailingSlash, "/photos/batch/", "/photos/batch/"},
        {"with", WithTrailingSlash, "/", "/"},
        {"with", WithTrailingSlash, "", "/"},
        {"without", WithoutTrailingSlashes, "/photos/batch//", "/photos/batch"},
        {"without", WithoutTrailingSlashes, "/photos/batch", "/photos/batch"},
        {"without", WithoutTrailingSlashes, "///", "/"},
        {"without", WithoutTrailingSlashes, "", ""},
        {"upper", AsciiUpper, "thumbs.db 考生", "THUMBS.DB 考生"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Function(c.In), c.Out) << c.What << " " << c.In;
    EXPECT_TRUE(IsDotEntry("."));
    EXPECT_TRUE(IsDotEntry(".."));
    // Only the two exact names count; a leading dot or a third one makes an ordinary name.
    EXPECT_FALSE(IsDotEntry("..."));
    EXPECT_FALSE(IsDotEntry(".jpg"));
}

TEST(Path, RootIsAPathOfDelimitersOnly) {
    // A drive such as "C:\" is no root here, because only forward slashes are delimiters on this
    // platform.
    const std::pair<const char*, bool> cases[] = {
        {"/", true},         {"//", true},      {"///", true}, {"", false},     {"/photos", false},
        {"/photos/", false}, {"photos", false}, {".", false},  {"C:\\", false}, {"/考生/", false},
    };
    for (const auto& [path, root] : cases) EXPECT_EQ(IsFileSystemRoot(path), root) << path;
}

TEST(Path, ParentFoldersOfAbsolutePathsOnly) {
    // Doubled and trailing slashes do not count as levels: "/考生//照片//" loses its tail, then its
    // last name and the slashes before it. The root and relative paths give an empty string, so a
    // walk upwards can stop there.
    const std::pair<const char*, const char*> cases[] = {
        {"/考生/照片", "/考生"},
        {"/考生/照片/", "/考生"},
        {"/考生//照片//", "/考生"},
        {"/考生", "/"},
        {"/", ""},
        {"//", ""},
        {"relative/x", ""},
        {"relative", ""},
        {"", ""},
    };
    for (const auto& [path, parent] : cases) EXPECT_EQ(ParentFolder(path), parent) << path;
    EXPECT_TRUE(IsAbsolutePath("/考生"));
    EXPECT_FALSE(IsAbsolutePath("考生/照片"));
    EXPECT_FALSE(IsAbsolutePath(""));
}

}  // namespace
}  // namespace qolt
