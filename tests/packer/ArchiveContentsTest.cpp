#include <gtest/gtest.h>

#include "packer/ArchiveContents.h"

namespace qolt {
namespace {

TEST(ParseVerifiedList, ReadsTheListAtTheEndOfATestsOutput) {
    const std::string output =
        "RAR 5.0 extractor\n\nTesting archive /a/b.uif\n\n\b\b\b\b 50%Testing     张三.jpg  OK\n"
        "\b\b\b\b100%All OK\nVerified entries: 2\nF 12 0000abcd e5bca0e4b889 2e6a7067\n"
        "F 0 00000000 782e6a7067\n";
    // The first line holds a name with a space in it: one field too many.
    EXPECT_FALSE(ParseVerifiedList(output));
    const std::string good =
        "All OK\nVerified entries: 3\nF 12 0000abcd e5bca0e4b8892e6a7067\n"
        "F 0 00000000 782e6a7067\nD 0 00000000 737562\n";
    const auto entries = ParseVerifiedList(good);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].Name, "张三.jpg");
    EXPECT_EQ((*entries)[0].Size, 12u);
    EXPECT_EQ((*entries)[0].Crc, 0xabcdu);
    EXPECT_EQ((*entries)[1].Name, "x.jpg");
    EXPECT_EQ((*entries)[2].What, ArchivedEntry::Kind::Directory);
}

TEST(ParseVerifiedList, RefusesWhatIsNotExactlyTheList) {
    const char* const cases[] = {
        "All OK\n",                                           // none asked for, or a third party
        "Verified entries: 2\nF 1 00000001 61\n",             // a line short
        "Verified entries: 1\nF 1 00000001 61\nmore text\n",  // something after it
        "Verified entries: 1\nX 1 00000001 61\n",             // no such kind
        "Verified entries: 1\nF 1 0001 61\n",                 // a short checksum
        "Verified entries: 1\nF 1 00000001 6\n",              // half a byte of name
        "Verified entries: 1\nF -1 00000001 61\n",            // a negative size
        "Verified entries: x\n",
    };
    for (const char* output : cases) EXPECT_FALSE(ParseVerifiedList(output)) << output;
}

TEST(ParseListing, ReadsOursAndRarsTables) {
    const std::string ours =
        "Listing archive a.uif\n\n Attributes      Size     Date    Time   Name\n"
        "----------- ---------  ---------- -----  ----\n"
        " A                12  2026-12-21 10:00  张 三.jpg\n"
        " D                 0  2026-12-21 10:00  sub\n\n2 entries\n";
    const std::string rars =
        "Archive: a.uif\nDetails: RAR 5, encrypted headers\n\n"
        " Attributes      Size     Date    Time   Name\n"
        "----------- ---------  ---------- -----  ----\n"
        " -rw-r--r--       12  2026-12-21 10:00  张 三.jpg\n"
        " drwxr-xr-x        0  2026-12-21 10:00  sub\n"
        "----------- ---------  ---------- -----  ----\n"
        "                  12                    2\n";
    for (const std::string& output : {ours, rars}) {
        const auto entries = ParseListing(output);
        ASSERT_TRUE(entries) << output;
        ASSERT_EQ(entries->size(), 2u);
        EXPECT_EQ((*entries)[0].Name, "张 三.jpg");
        EXPECT_EQ((*entries)[0].Size, 12u);
        EXPECT_EQ((*entries)[0].What, ArchivedEntry::Kind::File);
        EXPECT_FALSE((*entries)[0].Crc);
        EXPECT_EQ((*entries)[1].What, ArchivedEntry::Kind::Directory);
    }
    EXPECT_FALSE(ParseListing("ERROR: cannot open\n"));
    EXPECT_FALSE(ParseListing("-----------\n A x 2026-12-21 10:00  a.jpg\n"));
}

}  // namespace
}  // namespace qolt
