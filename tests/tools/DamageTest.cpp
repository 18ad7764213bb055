/*
 * Damages small archives one fault at a time and expects each damaged copy to be refused. The
 * first test stays in memory: it runs the whole-archive test and the step-by-step test on each
 * copy, with one key cache shared by all. The second writes a handful of damaged copies over one
 * file and judges the unrar binary by its exit code. Both first prove that the intact archive
 * passes, as otherwise a refusal would say nothing about the damage.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ArchiveFixtures.h"
#include "TempDir.h"
#include "ToolRun.h"

namespace qolt {
namespace {

// Small archives as our rar writes them: headers and data encrypted, and data only.
std::string SmallArchive(bool encryptHeaders) {
    SystemRandom random;
    // The sizes matter: 11 bytes leave a cipher block partly padded, 0 bytes give no data at all,
    // and 32 bytes fill two 16-byte blocks exactly.
    return test::WriteArchive({"k3v9x2m7q1w8e5r4t6y0ua", encryptHeaders, 15},
                              {{"考生1.jpg", "\xff\xd8 photo \xff\xd9"},
                               {"empty.jpg", ""},
                               {"exact.jpg", std::string(32, 'x')}},
                              random);
}

// Every byte flipped in turn (two ways), and every truncation: the reader
// must never crash and never call the result good.
TEST(Rar5Damage, EveryFlippedByteAndEveryTruncationFails) {
    KeyCache keys(10000, UINT64_MAX);  // shared by many archives: no budget of one
    for (bool headers : {true, false}) {
        const std::string good = SmallArchive(headers);
        ASSERT_EQ(test::TestArchive(good, "k3v9x2m7q1w8e5r4t6y0ua", &keys).Code, ExitCode::Ok);
        for (size_t i = 0; i < good.size(); ++i) {
            // One mask changes a single bit, the other all eight. Neither is zero, so the byte is
            // sure to differ.
            for (uint8_t mask : {uint8_t{0x01}, uint8_t{0xFF}}) {
                std::string bad = good;
                bad[i] = static_cast<char>(bad[i] ^ mask);
                const ExitCode code = test::TestArchive(bad, "k3v9x2m7q1w8e5r4t6y0ua", &keys).Code;
                EXPECT_NE(code, ExitCode::Ok) << "byte " << i << " mask " << int(mask);
                // The parallel test reports the same, step for step.
                EXPECT_EQ(test::TestSteps(bad, "k3v9x2m7q1w8e5r4t6y0ua", 3, &keys, 16),
                          test::TestSteps(bad, "k3v9x2m7q1w8e5r4t6y0ua", 1, &keys, 16))
                    << "byte " << i << " mask " << int(mask);
            }
        }
        // n stops one short of the full size, so the intact archive is never among the cuts; n = 0
        // is the empty input.
        for (size_t n = 0; n < good.size(); ++n) {
            const ExitCode code =
                test::TestArchive(good.substr(0, n), "k3v9x2m7q1w8e5r4t6y0ua", &keys).Code;
            EXPECT_NE(code, ExitCode::Ok) << "truncated to " << n;
            EXPECT_EQ(test::TestSteps(good.substr(0, n), "k3v9x2m7q1w8e5r4t6y0ua", 3, &keys, 16),
                      test::TestSteps(good.substr(0, n), "k3v9x2m7q1w8e5r4t6y0ua", 1, &keys, 16))
                << "truncated to " << n;
        }
    }
}

TEST(Rar5Damage, ThroughTheBinary) {
    test::TempDir dir;
    const std::string good = SmallArchive(true);
    const auto path = dir.Path() / "a.rar";
    test::WriteFile(path, good);
    ASSERT_EQ(test::RunTool({test::UnrarPath(), "t", "-hpk3v9x2m7q1w8e5r4t6y0ua", path}).ExitCode,
              0);
    // Offset 3 lies in the 8-byte signature. The fixed offsets need an archive of more than 100
    // bytes.
    for (size_t at : {size_t{3}, size_t{20}, size_t{50}, size_t{100}, good.size() - 20}) {
        std::string bad = good;
        bad[at] ^= 0x10;
        test::WriteFile(path, bad);
        const test::ToolResult r =
            test::RunTool({test::UnrarPath(), "t", "-hpk3v9x2m7q1w8e5r4t6y0ua", path});
        EXPECT_GT(r.ExitCode, 0) << "flip at " << at << "\n" << r.Output;
    }
    // Length 0 leaves an empty file and 7 cuts the signature one byte short; the last one loses
    // only the final byte.
    for (size_t n : {size_t{0}, size_t{7}, size_t{46}, good.size() / 2, good.size() - 1}) {
        test::WriteFile(path, good.substr(0, n));
        const test::ToolResult r =
            test::RunTool({test::UnrarPath(), "t", "-hpk3v9x2m7q1w8e5r4t6y0ua", path});
        EXPECT_GT(r.ExitCode, 0) << "cut at " << n << "\n" << r.Output;
    }
}

}  // namespace
}  // namespace qolt
