// The parallel test reports exactly what the sequential one does, step for
// step, on every fault: a damaged byte in any entry (and in any piece of a
// large one), truncation, a wrong or missing password, masks.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "ArchiveFixtures.h"
#include "RarSamples.h"
#include "TempDir.h"
#include "TestBytes.h"
#include "ToolRun.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::TestSteps;

const std::string kPassword = "par4llel-test-pw";

// Entries of one, several and a part of a piece, so that CBC chains are cut
// at piece boundaries and CRCs combined.
std::vector<test::FixtureFile> Files(size_t piece) {
    return {{"考生1.jpg", test::PseudoRandomBytes(5 * piece + 100, 1)},
            {"empty.jpg", ""},
            {"three pieces.jpg", test::PseudoRandomBytes(3 * piece - 7, 2)},
            {"exact piece.jpg", test::PseudoRandomBytes(piece, 3)},
            {"tail.jpg", test::PseudoRandomBytes(33, 4)}};
}

struct Mode {
    const char* What;
    std::string Password;
    bool Headers;
};
const Mode kModes[] = {{"-hp", kPassword, true}, {"-p", kPassword, false}, {"plain", "", false}};

// Where the data of the three-piece entry starts: its step ends at the end of its data.
size_t BigDataStart(const std::vector<std::string>& intact, size_t piece, bool encrypted) {
    const std::string& line = intact.at(2);
    const size_t end = std::stoull(line.substr(line.rfind(" at ") + 4));
    const size_t size = 3 * piece - 7;
    return end - (encrypted ? (size + 15) / 16 * 16 : size);
}

// Whether at lies in the last 16-byte block of an entry's encrypted data, where
// the padding after the entry's last byte is.
bool InALastCipherBlock(const std::vector<std::string>& intact, size_t at) {
    for (const std::string& line : intact) {
        if (line.rfind("entry ", 0) != 0) continue;
        const size_t end = std::stoull(line.substr(line.rfind(" at ") + 4));
        if (at < end && at + 16 >= end) return true;
    }
    return false;
}

std::vector<std::string> Contents(const std::vector<test::FixtureFile>& files) {
    std::vector<std::string> contents;
    for (const test::FixtureFile& file : files) contents.push_back(file.Data);
    return contents;
}

// Offsets worth damaging: the first headers, the blocks around each piece
// boundary of the three-piece entry, and the end.
std::vector<size_t> DamageOffsets(const std::string& archive, size_t piece, size_t bigStart) {
    std::vector<size_t> at;
    for (size_t i = 0; i < 300 && i < archive.size(); i += 7) at.push_back(i);
    for (size_t k = 0; k <= 3; ++k) {
        const size_t boundary = bigStart + k * piece;
        for (long d : {-17L, -16L, -1L, 0L, 1L, 15L, 16L})
            if (boundary + d < archive.size()) at.push_back(static_cast<size_t>(boundary + d));
    }
    for (size_t i = archive.size() > 200 ? archive.size() - 200 : 0; i < archive.size(); i += 9)
        at.push_back(i);
    return at;
}

TEST(ParallelTest, SameStepsAsTheSequentialTestOnEveryFault) {
    constexpr size_t kSmallPiece = 4096;
    KeyCache keys(10000, UINT64_MAX);  // one per archive would derive again for each variant
    for (const Mode& mode : kModes) {
        for (bool streamed : {false, true}) {
            SystemRandom random;
            const std::string good = test::WriteArchive({mode.Password, mode.Headers, 0},
                                                        Files(kSmallPiece), random, streamed);
            const auto steps = [&](const std::string& bytes, const std::string& password,
                                   unsigned threads) {
                return TestSteps(bytes, password, threads, &keys, kSmallPiece);
            };
            const auto intact = steps(good, mode.Password, 1);
            ASSERT_EQ(intact.size(), Files(kSmallPiece).size() + 1) << mode.What;
            EXPECT_EQ(steps(good, mode.Password, 3), intact) << mode.What;
            EXPECT_EQ(test::TestArchive(good, mode.Password, &keys).Code, ExitCode::Ok);
            struct Variant {
                std::string What;
                std::string Bytes;
                bool Flipped;
                size_t At;
            };
            std::vector<Variant> variants;
            const size_t bigStart = BigDataStart(intact, kSmallPiece, !mode.Password.empty());
            ASSERT_EQ(good.substr(bigStart, 64).size(), 64u);
            if (mode.Password.empty()) {
                ASSERT_EQ(good.substr(bigStart, 64), Files(kSmallPiece)[2].Data.substr(0, 64));
            }
            for (size_t at : DamageOffsets(good, kSmallPiece, bigStart)) {
                std::string bad = good;
                bad[at] = static_cast<char>(bad[at] ^ 0x20);
                variants.push_back({"flip at " + std::to_string(at), bad, true, at});
            }
            for (size_t cut : {size_t{0}, size_t{7}, size_t{60}, good.size() / 3, good.size() / 2,
                               good.size() - 100, good.size() - 1})
                variants.push_back(
                    {"cut at " + std::to_string(cut), good.substr(0, cut), false, 0});
            for (size_t v = 0; v < variants.size(); ++v) {
                const Variant& variant = variants[v];
                const auto one = steps(variant.Bytes, mode.Password, 1);
                const unsigned threads = v % 5 == 0 ? 16 : 3;
                const std::string what =
                    std::string(mode.What) + (streamed ? " streamed, " : ", ") + variant.What;
                EXPECT_EQ(steps(variant.Bytes, mode.Password, threads), one)
                    << what << ", " << threads << " threads";
                // The old whole-archive test agrees. Only where the flip garbles an
                // entry's last cipher block and the block's data bytes come out as
                // they were (1 in 256 for the one byte of tail.jpg's) is nothing
                // damaged but the padding: then every entry is good, as it is.
                const test::TestOutcome whole =
                    test::TestArchive(variant.Bytes, mode.Password, &keys);
                if (whole.Code == ExitCode::Ok) {
                    EXPECT_TRUE(variant.Flipped && !mode.Password.empty() &&
                                InALastCipherBlock(intact, variant.At))
                        << what;
                    EXPECT_EQ(whole.Contents, Contents(Files(kSmallPiece))) << what;
                    EXPECT_EQ(one, intact) << what;
                } else {
                    EXPECT_NE(one, intact) << what;
                }
            }
            if (!mode.Password.empty()) {
                for (const char* password : {"wrong-password", ""})
                    EXPECT_EQ(steps(good, password, 8), steps(good, password, 1))
                        << mode.What << " password '" << password << "'";
            }
        }
    }
}

// Damage to an entry's last cipher block garbles all of it once decrypted, the
// padding after its data included. Where the block's data bytes happen to come
// out as they were, the entry's data and its CRC are intact and both tests pass
// it; the fault table above meets this by chance, 1 in 256 for each flip in
// tail.jpg's last block. Here it is sought out from a fixed archive.
TEST(ParallelTest, DamageOnlyToThePaddingPassesBothTestsAndChangesNoData) {
    constexpr size_t kSmallPiece = 4096;
    KeyCache keys(10000, UINT64_MAX);
    for (const Mode& mode : kModes) {
        if (mode.Password.empty()) continue;
        CountingRandom random;
        const std::string good =
            test::WriteArchive({mode.Password, mode.Headers, 0}, Files(kSmallPiece), random);
        const auto intact = TestSteps(good, mode.Password, 1, &keys, kSmallPiece);
        ASSERT_EQ(intact.size(), Files(kSmallPiece).size() + 1) << mode.What;
        const std::string& tail = intact.at(4);
        ASSERT_EQ(tail.rfind("entry tail.jpg result 0 at ", 0), 0u) << tail;
        const size_t end = std::stoull(tail.substr(tail.rfind(" at ") + 4));
        size_t passed = 0, refused = 0;
        for (size_t at = end - 16; at < end && passed == 0; ++at) {
            for (int mask = 1; mask < 256 && passed == 0; ++mask) {
                std::string bad = good;
                bad[at] = static_cast<char>(bad[at] ^ mask);
                const test::TestOutcome whole = test::TestArchive(bad, mode.Password, &keys);
                const auto one = TestSteps(bad, mode.Password, 1, &keys, kSmallPiece);
                EXPECT_EQ(TestSteps(bad, mode.Password, 3, &keys, kSmallPiece), one)
                    << mode.What << " at " << at << " ^ " << mask;
                if (whole.Code == ExitCode::Ok) {
                    ++passed;
                    EXPECT_EQ(one, intact) << mode.What;
                    EXPECT_EQ(whole.Contents, Contents(Files(kSmallPiece))) << mode.What;
                } else {
                    ++refused;
                    EXPECT_NE(one, intact) << mode.What;
                }
            }
        }
        EXPECT_EQ(passed, 1u) << mode.What << ": no damage left tail.jpg's byte as it was";
        EXPECT_GT(refused, 0u) << mode.What;
    }
}

TEST(ParallelTest, SameStepsOnArchivesOfRealRar) {
    for (const char* file : {"rar5-hpsw.rar", "rar5-psw.rar", "rar5-psw-blake.rar", "rar5-crc.rar",
                             "rar5-blake.rar", "example-hp-store.rar"}) {
        if (!test::MissingRarSample(file).empty()) {
            std::cout << "skipped: " << test::MissingRarSample(file) << "\n";
            continue;
        }
        const std::string bytes = test::ReadRarSample(file);
        for (const char* password : {"password", "k3v9x2m7q1w8e5r4t6y0ua", "", "wrong"}) {
            const auto one = TestSteps(bytes, password, 1);
            EXPECT_EQ(TestSteps(bytes, password, 4), one) << file << " / " << password;
        }
        // The BLAKE2sp entries are checked whole, their CRC-less verdict the same.
        std::string bad = bytes;
        bad[bad.size() - 60] ^= 0x04;
        EXPECT_EQ(TestSteps(bad, "password", 4), TestSteps(bad, "password", 1)) << file;
    }
}

// Through the binary: -mt1 is the one-thread test, and the output of the
// parallel one is the same byte for byte (progress included), as is the
// exit code.
TEST(ParallelTest, SameOutputAndExitCodeThroughTheBinary) {
    test::TempDir tmp;
    SystemRandom random;
    // With the tools' own pieces of 1 MiB.
    const std::string good = test::WriteArchive({kPassword, true, 15}, Files(1 << 20), random);
    struct Case {
        std::string What;
        std::string Bytes;
        std::string Password;
        std::vector<std::string> Masks;
    };
    std::vector<Case> cases = {{"intact", good, kPassword, {}},
                               {"wrong password", good, "wrong-password", {}},
                               {"no password", good, "", {}},
                               {"mask", good, kPassword, {"three*"}},
                               {"mask matching nothing", good, kPassword, {"none*"}},
                               {"truncated", good.substr(0, good.size() - 1000), kPassword, {}}};
    const size_t bigStart = BigDataStart(TestSteps(good, kPassword, 1), 1 << 20, true);
    for (size_t at : DamageOffsets(good, 1 << 20, bigStart)) {
        if (at % 3 != 0) continue;
        std::string bad = good;
        bad[at] ^= 0x01;
        cases.push_back({"flip at " + std::to_string(at), bad, kPassword, {}});
    }
    const fs::path path = tmp.Path() / "a.rar";
    for (const Case& c : cases) {
        test::WriteFile(path, c.Bytes);
        std::vector<test::ToolResult> runs;
        for (const char* threads : {"-mt1", "-mt8"}) {
            std::vector<std::string> argv = {test::UnrarPath(), "t", threads,
                                             c.Password.empty() ? "" : "-hp" + c.Password,
                                             path.string()};
            argv.insert(argv.end(), c.Masks.begin(), c.Masks.end());
            runs.push_back(test::RunTool(argv));
        }
        EXPECT_EQ(runs[1].ExitCode, runs[0].ExitCode) << c.What;
        EXPECT_EQ(runs[1].Output, runs[0].Output) << c.What;
        if (c.What == "intact") {
            EXPECT_EQ(runs[0].ExitCode, 0) << runs[0].Output;
        } else if (c.What != "mask") {
            EXPECT_NE(runs[0].ExitCode, 0) << c.What;
        }
    }
}

}  // namespace
}  // namespace qolt
