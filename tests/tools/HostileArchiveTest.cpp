// Archives made to hurt the extractor: folder entries that carry data,
// names that would build deep trees, files that fail their checksum or
// would overwrite what is there, and salts that would derive for minutes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ArchiveFixtures.h"
#include "ExtractTarget.h"
#include "ForgedArchive.h"
#include "Rar5Format.h"
#include "TempDir.h"
#include "TestBytes.h"
#include "ToolRun.h"
#include "Vint.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::ForgedEntry;
using test::ReadFile;
using test::RunTool;
using test::ToolResult;
using test::WriteFile;

const std::string kPassword = "h0stile-archive-pw";

// Turns the first file entry of an archive with plain headers into a folder
// entry and gives its header the CRC that makes it look intact.
std::string FirstFileMadeAFolder(std::string archive) {
    // Skips the 8-byte signature. Two rounds suffice because the file header comes right after the
    // main header.
    size_t pos = 8;
    for (int header = 0; header < 2; ++header) {
        // Starts behind the 4-byte CRC; three bytes are enough for the size, at 7 bits each.
        ByteCursor size(reinterpret_cast<const uint8_t*>(archive.data()) + pos + 4, 3);
        uint64_t bodySize = 0;
        if (!size.Vint(bodySize)) return "";
        const size_t body = pos + 4 + size.Offset();
        ByteCursor c(reinterpret_cast<const uint8_t*>(archive.data()) + body, bodySize);
        uint64_t type = 0, flags = 0, extra = 0, data = 0, fileFlags = 0;
        // The sizes of the extra and data areas are present only if their flags are set, so they
        // are read conditionally to arrive exactly at the file flags.
        if (!c.Vint(type) || !c.Vint(flags) || ((flags & rar5::HasExtraArea) && !c.Vint(extra)) ||
            ((flags & rar5::HasDataArea) && !c.Vint(data)))
            return "";
        if (type == rar5::FileHeader) {
            const size_t at = body + c.Offset();
            // The flags must take one byte, since they are overwritten in place and a longer
            // number would move everything behind them.
            if (!c.Vint(fileFlags) || c.Offset() != at - body + 1) return "";
            archive[at] = static_cast<char>(fileFlags | rar5::FileIsDirectory);
            // The CRC runs from the size field to the end of the header. With pos 8, body 13 and
            // bodySize 20 that is 13 + 20 - 8 - 4 = 21 bytes: one of size, 20 of fields.
            const uint32_t crc = test::Crc32(archive.substr(pos + 4, body + bodySize - pos - 4));
            for (int i = 0; i < 4; ++i) archive[pos + i] = static_cast<char>(crc >> (8 * i));
            return archive;
        }
        pos = body + bodySize + data;
    }
    // An empty string says that no file header could be changed; the caller asserts against it
    // before using the archive.
    return "";
}

// Numbers 0 to 15 give different first bytes, so their salts never coincide: 1 starts with 31, 2
// with 62, and 15 with 465 mod 256 = 209.
Salt SaltNumber(int n) {
    Salt s{};
    for (int i = 0; i < 16; ++i) s[i] = static_cast<uint8_t>(n * 31 + i);
    return s;
}

TEST(HostileArchive, FolderEntryWithDataSizeOrEncryptionIsDamage) {
    SystemRandom random;
    const std::string photo = test::PseudoRandomBytes(5000, 3);
    struct Case {
        const char* What;
        std::string Archive;
        std::string Password;
    };
    // The first three rows each differ from the honest folder below in one respect: data, size or
    // an encryption record. The last two keep all the fields of a real photo and change only the
    // folder flag. Their headers are left unencrypted, as FirstFileMadeAFolder has to read them.
    const Case cases[] = {
        {"a folder with a data area",
         test::ForgeArchive({{"dir", true, 0, "hidden bytes", true, 0, ""}}), ""},
        {"a folder with a size", test::ForgeArchive({{"dir", true, 5, "", true, 0, ""}}), ""},
        {"a folder with an encryption record",
         test::ForgeArchive({{"dir", true, 0, "", true, 0,
                              test::ForgedRecord(rar5::EncryptionRecord,
                                                 test::ForgedEncryption(SaltNumber(1), 0))}}),
         kPassword},
        {"a -p photo turned into a folder, header CRC forged",
         FirstFileMadeAFolder(
             test::WriteArchive({kPassword, false, 0}, {{"a.jpg", photo}}, random)),
         kPassword},
        {"a plain photo turned into a folder, header CRC forged",
         FirstFileMadeAFolder(test::WriteArchive({"", false, 0}, {{"a.jpg", photo}}, random)), ""},
    };
    test::TempDir tmp;
    for (const Case& c : cases) {
        ASSERT_FALSE(c.Archive.empty()) << c.What;
        const test::TestOutcome got = test::TestArchive(c.Archive, c.Password);
        // The in-process test and the binary must agree: ExitCode::Checksum here, exit code 3
        // below.
        EXPECT_EQ(got.Code, ExitCode::Checksum) << c.What;
        EXPECT_TRUE(got.Verified.empty()) << c.What;
        const fs::path path = tmp.Path() / "a.rar";
        WriteFile(path, c.Archive);
        const std::string pw = c.Password.empty() ? "" : "-p" + c.Password;
        const ToolResult t = RunTool({test::UnrarPath(), "t", pw, path.string()});
        EXPECT_EQ(t.ExitCode, 3) << c.What << "\n" << t.Output;
        EXPECT_NE(t.Output.find("Damaged folder entry"), std::string::npos) << t.Output;
        const fs::path out = tmp.Path() / "out";
        const ToolResult x =
            RunTool({test::UnrarPath(), "x", pw, path.string(), out.string() + "/"});
        EXPECT_EQ(x.ExitCode, 3) << c.What << "\n" << x.Output;
        // is_empty throws if the folder is absent, so this also requires that unrar made the
        // output folder itself and put nothing in it.
        EXPECT_TRUE(fs::is_empty(out)) << c.What;
        fs::remove_all(out);
    }
    // An honest folder entry stays fine.
    const std::string honest = test::ForgeArchive({{"dir", true, 0, "", true, 0, ""}});
    EXPECT_EQ(test::TestArchive(honest, "").Code, ExitCode::Ok);
}

// The file's own name counts as a level. The length is levels * partLength plus levels - 1
// slashes, so Deep(5, 204) has 1020 + 4 = 1024 bytes.
std::string Deep(size_t levels, size_t partLength) {
    std::string name;
    for (size_t i = 0; i + 1 < levels; ++i) name += std::string(partLength, 'd') + "/";
    return name + std::string(partLength, 'f');
}

TEST(HostileArchive, ExtractionCapsDepthAndNameLength) {
    // The cases below sit right at these limits. If a limit changes, the build stops here instead
    // of the cases quietly testing beside the edge.
    static_assert(ExtractTarget::MaxDepth == 32 && ExtractTarget::MaxNameBytes == 1024);
    struct Case {
        const char* What;
        std::string Name;
        bool Created;
    };
    // Each limit is met and then passed by one, with the other limit far off: 33 levels are only
    // 65 bytes, and the 1025 bytes have only 5 levels. The last row keeps within both, but its
    // single part is longer than the 255 bytes common file systems take.
    const Case cases[] = {
        {"32 levels", Deep(32, 1), true},
        {"33 levels", Deep(33, 1), false},
        {"50,000 levels", Deep(50000, 1), false},
        {"1024 bytes", Deep(5, 204), true},
        {"1025 bytes", Deep(5, 204) + "e", false},
        {"a part of 256 bytes", std::string(256, 'p'), false},
    };
    // The indices depend on the order of the table; these two checks notice if a row is moved or
    // Deep counts differently.
    ASSERT_EQ(cases[3].Name.size(), 1024u);
    ASSERT_EQ(cases[4].Name.size(), 1025u);
    test::TempDir tmp;
    for (const Case& c : cases) {
        const std::string data = "deep";
        const fs::path path = tmp.Path() / "deep.rar";
        // Size, data and CRC are all correct, so only the name can be a reason to refuse the
        // entry.
        WriteFile(path, test::ForgeArchive(
                            {{c.Name, false, data.size(), data, true, test::Crc32(data), ""}}));
        const fs::path out = tmp.Path() / "out";
        const ToolResult x = RunTool({test::UnrarPath(), "x", path.string(), out.string() + "/"});
        // The output is cut to 500 characters because the 50,000-level name alone is 99,999 bytes
        // long.
        EXPECT_EQ(x.ExitCode, c.Created ? 0 : 9) << c.What << "\n" << x.Output.substr(0, 500);
        std::error_code ec;  // a name past PATH_MAX makes the plain form throw
        EXPECT_EQ(fs::exists(out / c.Name, ec), c.Created) << c.What;
        if (!c.Created) {
            // A refusal has to come before the first folder is created, not once the path has
            // become too deep.
            EXPECT_TRUE(fs::is_empty(out)) << c.What << ": folders were made";
        }
        fs::remove_all(out);
    }
}

TEST(HostileArchive, AFileIsNamedOnlyOnceItsChecksumMatched) {
    SystemRandom random;
    const std::string good = test::PseudoRandomBytes(300 * 1024, 8);
    // The good entry comes first, so the test also shows that later damage does not take back a
    // file already finished.
    std::string archive =
        test::WriteArchive({kPassword, true, 0}, {{"ok.jpg", "fine"}, {"bad.jpg", good}}, random);
    archive[archive.size() - 200] ^= 0x01;  // inside bad.jpg's data
    test::TempDir tmp;
    const fs::path path = tmp.Path() / "a.rar";
    WriteFile(path, archive);
    const fs::path out = tmp.Path() / "out";
    const ToolResult x =
        RunTool({test::UnrarPath(), "x", "-hp" + kPassword, path.string(), out.string() + "/"});
    EXPECT_EQ(x.ExitCode, 3) << x.Output;
    std::vector<std::string> left;
    // The iterator lists dot files too, so a temporary file under a hidden name would show up in
    // left.
    for (const auto& e : fs::directory_iterator(out)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"ok.jpg"}) << "no half file, no hidden leftover";
    EXPECT_EQ(ReadFile(out / "ok.jpg"), "fine");
}

TEST(HostileArchive, ExistingFilesAreReplacedOnlyWhenAsked) {
    SystemRandom random;
    test::TempDir tmp;
    const fs::path path = tmp.Path() / "a.rar";
    WriteFile(path, test::WriteArchive({"", false, 0},
                                       {{"same.jpg", "from the archive"},
                                        {"link.jpg", "from the archive"},
                                        {"new.jpg", "new"}},
                                       random));
    // Lies next to the output folder, not in it, and is reached only through link.jpg.
    const fs::path outside = tmp.Path() / "outside.txt";
    struct Case {
        const char* Switch;
        int Code;
        bool Replaced;
    };
    // No switch must act like -o-: existing names are kept and the exit code is 1. Only -o+
    // replaces them.
    for (const Case& c : {Case{"", 1, false}, Case{"-o-", 1, false}, Case{"-o+", 0, true}}) {
        const fs::path out = tmp.Path() / "out";
        fs::create_directories(out);
        WriteFile(out / "same.jpg", "operator's own");
        WriteFile(outside, "outside");
        fs::create_symlink(outside, out / "link.jpg");
        const ToolResult x =
            RunTool({test::UnrarPath(), "x", c.Switch, path.string(), out.string() + "/"});
        EXPECT_EQ(x.ExitCode, c.Code) << c.Switch << "\n" << x.Output;
        EXPECT_EQ(ReadFile(out / "same.jpg"), c.Replaced ? "from the archive" : "operator's own");
        // Replacing puts a regular file where the link was. Opening the name for writing instead
        // would follow the link and change outside.txt.
        EXPECT_EQ(fs::is_symlink(out / "link.jpg"), !c.Replaced) << c.Switch;
        EXPECT_EQ(ReadFile(out / "link.jpg"), c.Replaced ? "from the archive" : "outside");
        EXPECT_EQ(ReadFile(outside), "outside") << "never written through the link";
        // A name that is taken does not stop the entries after it.
        EXPECT_EQ(ReadFile(out / "new.jpg"), "new");
        if (!c.Replaced) {
            EXPECT_NE(x.Output.find("same.jpg exists, not overwritten"), std::string::npos);
        }
        // Removes the link but not its target. Without this the next round's create_symlink would
        // throw on the existing name.
        fs::remove_all(out);
    }
}

// The same with a short hidden name where unnamed files cannot be made:
// nothing but the finished file ever shows, and a name taken meanwhile stays.
TEST(HostileArchive, ExtractedFilesWithoutUnnamedFiles) {
    // Four rounds: with and without overwriting, each abandoned once and committed once.
    test::TempDir tmp;
    for (bool overwrite : {false, true}) {
        for (bool commit : {false, true}) {
            ExtractTarget target;
            // Called before Open, so that the target takes the hidden-name way from its first file
            // on.
            target.AvoidUnnamedFiles();
            ASSERT_TRUE(target.Open(tmp.Str(), overwrite));
            PendingFile file;
            ASSERT_EQ(target.BeginFile("sub/a.jpg", file), ExtractTarget::Start::Ready)
                << target.ErrorText();
            std::vector<std::string> during;
            for (const auto& e : fs::directory_iterator(tmp.Path() / "sub"))
                during.push_back(e.path().filename().string());
            ASSERT_EQ(during.size(), 1u);
            // rfind with position 0 can match only at the start, so this tests for a prefix.
            EXPECT_EQ(during[0].rfind(".unrar", 0), 0u) << during[0];
            ASSERT_EQ(write(file.Fd(), "new", 3), 3);
            if (!commit) {
                // Abandon deletes the hidden file, but the folder "sub" that BeginFile made stays.
                file.Abandon();
                EXPECT_TRUE(fs::is_empty(tmp.Path() / "sub"));
                continue;
            }
            // Someone else made the file meanwhile.
            WriteFile(tmp.Path() / "sub" / "a.jpg", "theirs");
            // The name was free at BeginFile and is taken now, so the earlier finding cannot be
            // relied on: Commit has to notice the new file itself.
            const PendingFile::Placed placed = file.Commit(false, 0);
            EXPECT_EQ(placed,
                      overwrite ? PendingFile::Placed::Yes : PendingFile::Placed::NameTaken);
            EXPECT_EQ(ReadFile(tmp.Path() / "sub" / "a.jpg"), overwrite ? "new" : "theirs");
            // After a successful Commit this must leave the placed file alone, and after NameTaken
            // it must remove the hidden one. Either way exactly one entry remains.
            file.Abandon();
            size_t entries = 0;
            for (const auto& e : fs::directory_iterator(tmp.Path() / "sub")) {
                (void)e;
                ++entries;
            }
            EXPECT_EQ(entries, 1u) << "a hidden file left behind";
            // The folder is used again by the next round, which expects it to hold nothing but its
            // own hidden file.
            fs::remove(tmp.Path() / "sub" / "a.jpg");
        }
    }
}

TEST(HostileArchive, KeyDerivationBudget) {
    // In one cache: known salts cost nothing, a derivation past the budget is refused.
    const uint64_t two = 2 * DerivationRounds(4);
    // The second argument is the budget in rounds, here just enough for two derivations at count
    // 4.
    KeyCache cache(16, two);
    EXPECT_NE(cache.Get("pw", SaltNumber(1), 4), nullptr);
    EXPECT_NE(cache.Get("pw", SaltNumber(1), 4), nullptr);
    EXPECT_NE(cache.Get("pw", SaltNumber(2), 4), nullptr);
    // Three calls but two salts: the repeated one was answered from the cache and added nothing.
    EXPECT_EQ(cache.RoundsSpent(), two);
    EXPECT_EQ(cache.Get("pw", SaltNumber(3), 4), nullptr);
    EXPECT_NE(cache.Refusal().find("budget"), std::string::npos);
    // A refusal does not close the cache: keys derived before are still handed out with the budget
    // used up.
    EXPECT_NE(cache.Get("pw", SaltNumber(2), 4), nullptr);
    EXPECT_EQ(cache.Get("other", SaltNumber(2), 4), nullptr) << "another password derives anew";

    // The reported archive: 16 entries, each with its own salt at 2^24. One
    // derivation at the largest count is allowed; the second is refused
    // before it starts.
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "one derivation at 2^24 takes minutes under ThreadSanitizer; "
                    "the plain and AddressSanitizer passes run this archive";
#endif
    std::vector<ForgedEntry> entries;
    for (int i = 0; i < 16; ++i) {
        const std::string number = std::to_string(i);
        // The files are empty, so the work lies in the key derivation alone. A count of 24 means
        // 2^24, which a few header bytes are enough to ask for.
        entries.push_back({"f" + number + ".jpg", false, 0, "", true, 0,
                           test::ForgedRecord(rar5::EncryptionRecord,
                                              test::ForgedEncryption(SaltNumber(i), 24))});
    }
    const std::string archive = test::ForgeArchive(entries);
    EXPECT_LT(archive.size(), 2000u);
    test::TempDir tmp;
    const fs::path path = tmp.Path() / "kdf.rar";
    WriteFile(path, archive);
    const ToolResult t = RunTool({test::UnrarPath(), "t", "-p" + kPassword, path.string()}, {}, 60);
    EXPECT_FALSE(t.TimedOut);
    EXPECT_NE(t.ExitCode, 0) << t.Output;
    // The check value in f0's record fits no derived key, so this message proves that the first
    // derivation ran to its end and was compared.
    EXPECT_NE(t.Output.find("Wrong password for f0.jpg"), std::string::npos) << t.Output;
    EXPECT_NE(t.Output.find("Key derivation budget of the archive exceeded"), std::string::npos)
        << t.Output;
    // The same message for f1 would mean that a second key had been derived before the budget was
    // looked at.
    EXPECT_EQ(t.Output.find("Wrong password for f1.jpg"), std::string::npos) << t.Output;
}

}  // namespace
}  // namespace qolt
