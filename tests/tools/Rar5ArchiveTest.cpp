/*
 * Checks the RAR 5 writer and reader against each other and against sample archives. Writer tests
 * build archives through WriteArchive, with CountingRandom where the bytes must be predictable and
 * SystemRandom elsewhere, then compare them with a sample, read them back through TestArchive or
 * cut them up at known offsets. Reader tests hand TestArchive samples and damaged copies and
 * compare exit codes, and for intact samples also names and errors. Two helpers change bytes
 * inside an archive and repair what surrounds them, so that one particular check has to notice.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "ArchiveFixtures.h"
#include "Rar5Format.h"
#include "RarSamples.h"
#include "TestBytes.h"

namespace qolt {
namespace {

using test::FixtureFile;
using test::ReadRarSample;
using test::TestArchive;
using test::WriteArchive;

const std::string kExamplePassword = "k3g5r8k1f5n1w3e7h6i9av";
// The 9 bytes begin and end with the JPEG start and end markers. The escape \xd8 ends only because
// "h" is no hex digit; a word starting with a to f would be drawn into it.
const std::string kExampleData = "\xff\xd8hello\xff\xd9";

TEST(Rar5Writer, WorkedExampleComesOutByteForByte) {
    QOLT_SKIP_WITHOUT_RAR_SAMPLE("example-hp-store.rar");
    const std::string expected = ReadRarSample("example-hp-store.rar");
    for (bool streamed : {false, true}) {
        // A new source for each pass, so that salt and IVs begin with the same bytes both times.
        // One shared source would go on counting, and the second archive would differ.
        CountingRandom random;
        WriterOptions options{kExamplePassword, true, 15};
        const std::string made =
            WriteArchive(options, {{"考生1.jpg", kExampleData}}, random, streamed);
        EXPECT_EQ(test::Hex(made), test::Hex(expected)) << "streamed " << streamed;
    }
}

TEST(Rar5Writer, RoundTripsEveryModeAndSize) {
    // Lengths around the 16-byte AES block: 0, 1, an exact multiple (4096), and 1234 and 307207,
    // which leave 2 and 7 bytes over. The names cover non-ASCII letters, a space, a folder and a
    // leading dot.
    const std::vector<FixtureFile> files = {{"考生 1.jpg", test::PseudoRandomBytes(1234, 1)},
                                            {"empty.jpg", ""},
                                            {"exact4096.jpg", test::PseudoRandomBytes(4096, 2)},
                                            {"big_300k.jpg", test::PseudoRandomBytes(307207, 3)},
                                            {"sub/.dot", "x"}};
    struct Mode {
        std::string Password;
        bool Headers;
    };
    for (const Mode& mode : {Mode{"", false}, Mode{"pw-data", false}, Mode{"pw-all", true}}) {
        for (bool streamed : {false, true}) {
            SystemRandom random;
            const std::string archive =
                WriteArchive({mode.Password, mode.Headers, 1}, files, random, streamed);
            const test::TestOutcome got = TestArchive(archive, mode.Password);
            EXPECT_EQ(got.Code, ExitCode::Ok) << mode.Password << " " << streamed;
            // Stops the test on a mismatch, because the loop below indexes Verified by the number
            // of files.
            ASSERT_EQ(got.Verified.size(), files.size());
            for (size_t i = 0; i < files.size(); ++i) {
                EXPECT_EQ(got.Verified[i], files[i].Name);
                EXPECT_EQ(got.Contents[i], files[i].Data) << files[i].Name;
            }
            if (!mode.Password.empty()) {
                // A wrong password must be told apart from damaged data, so a checksum error would
                // not do here.
                EXPECT_EQ(TestArchive(archive, "wrong").Code, ExitCode::BadPassword);
                const test::TestOutcome none = TestArchive(archive, "");
                EXPECT_EQ(none.Code, ExitCode::BadPassword);
                // Headers in the clear still list without a password.
                EXPECT_EQ(none.Listed.size(), mode.Headers ? 0u : files.size());
                EXPECT_TRUE(none.Verified.empty());
            }
        }
    }
}

TEST(Rar5Writer, FreshIvForEveryHeaderAndEntryButOneSalt) {
    SystemRandom random;
    const std::string archive =
        WriteArchive({"pw", true, 1}, {{"a", "1"}, {"b", "2"}, {"c", "3"}}, random);
    // Signature, encryption header (salt at 14..30), then IV-led blocks:
    // main, three headers with data, end.
    std::vector<std::string> ivs;
    // 8 bytes of signature and 38 of encryption header put the first IV at 46. The main header
    // takes 32 bytes, its IV and one encrypted block.
    size_t pos = 8 + 38;
    ivs.push_back(archive.substr(pos, 16));
    pos += 32;
    for (int i = 0; i < 3; ++i) {
        ivs.push_back(archive.substr(pos, 16));
        // A one-letter name makes a 73-byte header: 16 + 80 bytes, then 16 of data.
        pos += 16 + 80 + 16;
    }
    ivs.push_back(archive.substr(pos, 16));
    // 46 + 32 + 3 * 112 leads to 414, and the end block of 32 bytes closes the archive at 446. If
    // the layout changed, this would fail instead of the test comparing bytes that are no IVs.
    EXPECT_EQ(pos + 32, archive.size());
    // unique finds only neighbouring duplicates, so the IVs have to be sorted first.
    std::sort(ivs.begin(), ivs.end());
    EXPECT_EQ(std::unique(ivs.begin(), ivs.end()), ivs.end());
}

// Expected outcome for one sample and password. Listed and Verified are compared in order; an
// empty ErrorPart means that the errors are not looked at.
struct SampleRow {
    const char* File;
    std::string Password;
    ExitCode Code;
    std::vector<std::string> Listed;
    std::vector<std::string> Verified;
    const char* ErrorPart;
};

TEST(Rar5Reader, ArchivesMadeByRealRar) {
    const std::vector<std::string> both = {"stest1.txt", "stest2.txt"};
    const std::vector<std::string> stored = {"stest2.txt"};
    // Rows with Fatal still verify stest2.txt: the reader must report the compressed stest1.txt
    // and go on to the stored entry after it. With a wrong password the rar5-psw sample still
    // lists both names, as its headers are in the clear, while rar5-hpsw lists none.
    const SampleRow rows[] = {
        {"example-hp-store.rar", kExamplePassword, ExitCode::Ok, {"考生1.jpg"}, {"考生1.jpg"}, ""},
        {"example-hp-store.rar", "wrong", ExitCode::BadPassword, {}, {}, "Wrong password"},
        {"rar5-hpsw.rar", "password", ExitCode::Fatal, both, stored, "Unsupported compression"},
        {"rar5-hpsw.rar", "password222", ExitCode::BadPassword, {}, {}, "Wrong password"},
        {"rar5-hpsw.rar", "", ExitCode::BadPassword, {}, {}, "password is required"},
        {"rar5-psw.rar", "password", ExitCode::Fatal, both, stored, "Unsupported compression"},
        {"rar5-psw.rar", "password222", ExitCode::BadPassword, both, {}, "Wrong password"},
        {"rar5-psw-blake.rar", "password", ExitCode::Fatal, both, stored, "Unsupported"},
        {"rar5-crc.rar", "", ExitCode::Fatal, both, stored, "Unsupported compression"},
        {"rar5-blake.rar", "", ExitCode::Fatal, both, stored, "Unsupported compression"},
    };
    // All samples are looked up before the first check, so a missing one shows up before any row
    // has run.
    for (const SampleRow& row : rows) QOLT_SKIP_WITHOUT_RAR_SAMPLE(row.File);
    for (const SampleRow& row : rows) {
        const std::string bytes = ReadRarSample(row.File);
        const test::TestOutcome got = TestArchive(bytes, row.Password);
        SCOPED_TRACE(std::string(row.File) + " / " + row.Password);
        EXPECT_EQ(test::TestSteps(bytes, row.Password, 4), test::TestSteps(bytes, row.Password, 1));
        EXPECT_EQ(got.Code, row.Code);
        EXPECT_EQ(got.Listed, row.Listed);
        EXPECT_EQ(got.Verified, row.Verified);
        if (*row.ErrorPart) {
            ASSERT_FALSE(got.Errors.empty());
            EXPECT_NE(got.Errors.front().find(row.ErrorPart), std::string::npos)
                << got.Errors.front();
        }
        // File is a char pointer, so one side is made a std::string to compare the text and not
        // the addresses.
        if (row.File == std::string("example-hp-store.rar") && row.Code == ExitCode::Ok) {
            EXPECT_EQ(got.Contents, std::vector<std::string>{kExampleData});
        }
        for (size_t i = 0; i < got.Verified.size(); ++i)
            if (got.Verified[i] == "stest2.txt") {
                EXPECT_EQ(got.Contents[i].size(), 2048u);
                EXPECT_EQ(got.Contents[i].substr(0, 8), "000\n001\n");
            }
    }
}

// Re-seals the worked example's main header with a nonzero padding byte.
std::string WithMainHeaderPadding(std::string archive) {
    // Offsets in the example: salt at 14, the main header's IV at 0x2E (46) and its single
    // encrypted block at 0x3E (62).
    Salt salt;
    std::memcpy(salt.data(), archive.data() + 14, 16);
    const Rar5Keys keys = DeriveRar5Keys(kExamplePassword, salt, 15);
    Iv iv;
    std::memcpy(iv.data(), archive.data() + 0x2E, 16);
    uint8_t block[16];
    std::memcpy(block, archive.data() + 0x3E, 16);
    AesCbc aes;
    aes.StartDecrypt(keys.Key, iv);
    aes.Update(block, block, 16);
    block[15] = 0x5A;
    // Encryption starts again from the same IV, since the first Update has moved the CBC chain on.
    // Only this block changes: the next header has its own IV. The header CRC does not cover
    // padding, so it still matches and the reader has to look at the padding itself.
    aes.StartEncrypt(keys.Key, iv);
    aes.Update(block, block, 16);
    std::memcpy(archive.data() + 0x3E, block, 16);
    return archive;
}

// A -p archive whose encryption record asks for a tweaked CRC but holds the plain one.
std::string TweakFlagWithPlainCrc() {
    CountingRandom random;
    const std::string data = "some photo bytes";
    std::string archive = WriteArchive({"pw", false, 0}, {{"a.jpg", data}}, random);
    Salt salt;
    // CountingRandom hands out 0, 1, 2 and so on, and the salt is drawn first, so it can be
    // rebuilt here without parsing the archive. If that order changed, the search below would find
    // nothing.
    for (int i = 0; i < 16; ++i) salt[i] = static_cast<uint8_t>(i);
    const Rar5Keys keys = DeriveRar5Keys("pw", salt, 0);
    const uint32_t plain = static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    const uint32_t tweaked = TweakCrc(keys.HashKey, plain);
    std::string le(4, '\0'), ple(4, '\0');
    for (int i = 0; i < 4; ++i) {
        le[i] = static_cast<char>(tweaked >> (8 * i));
        ple[i] = static_cast<char>(plain >> (8 * i));
    }
    // Looks for the tweaked CRC as stored, low byte first, from the file header on. An empty
    // result tells the caller that it was not found.
    const size_t at = archive.find(le, 16);
    if (at == std::string::npos) return "";
    archive.replace(at, 4, ple);
    // File header at 16: CRC, then a one-byte size; fix the header CRC.
    const size_t size = static_cast<uint8_t>(archive[20]);
    // The header CRC covers the size byte at 20 and the size bytes after it. Left stale, it would
    // itself cause a checksum error, and the test would pass without the data CRC ever being
    // compared.
    const uint32_t crc = static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const uint8_t*>(archive.data()) + 20, 1 + size));
    for (int i = 0; i < 4; ++i) archive[16 + i] = static_cast<char>(crc >> (8 * i));
    return archive;
}

TEST(Rar5Reader, FaultsThatRealBugsLookLike) {
    QOLT_SKIP_WITHOUT_RAR_SAMPLE("example-hp-store.rar");
    const std::string example = ReadRarSample("example-hp-store.rar");
    struct Row {
        const char* What;
        std::string Bytes;
        std::string Password;
        ExitCode Code;
    };
    std::string dataFlip = example, headerFlip = example;
    // The file header's IV is at 0x4E and its encrypted bytes start at 0x5E, so 0x60 below lies
    // inside the header, while 0xC0 lies in the encrypted file data.
    dataFlip[0xC0] ^= 0x01;
    headerFlip[0x60] ^= 0x01;
    const std::string tweak = TweakFlagWithPlainCrc();
    ASSERT_FALSE(tweak.empty());
    // The wrong password differs from the right one only in its last letter. The RAR 4 signature
    // is given with its length, 7, because it ends in a NUL that would otherwise be lost.
    const Row rows[] = {
        {"intact", example, kExamplePassword, ExitCode::Ok},
        {"flipped data byte", dataFlip, kExamplePassword, ExitCode::Checksum},
        {"flipped header byte", headerFlip, kExamplePassword, ExitCode::Checksum},
        {"nonzero header padding", WithMainHeaderPadding(example), kExamplePassword,
         ExitCode::Checksum},
        {"tweak flag with a plain CRC", tweak, "pw", ExitCode::Checksum},
        {"wrong password", example, "k3t1u3p8b7x5z8w3e9m7xd", ExitCode::BadPassword},
        {"truncated", example.substr(0, example.size() - 1), kExamplePassword, ExitCode::Checksum},
        {"RAR 4 signature", std::string("Rar!\x1a\x07\x00", 7) + std::string(40, '\0'), "",
         ExitCode::Fatal},
        {"not an archive", "just some text that is long enough", "", ExitCode::Fatal},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TestArchive(row.Bytes, row.Password).Code, row.Code) << row.What;
        EXPECT_EQ(test::TestSteps(row.Bytes, row.Password, 4),
                  test::TestSteps(row.Bytes, row.Password, 1))
            << row.What;
    }
}

}  // namespace
}  // namespace qolt
