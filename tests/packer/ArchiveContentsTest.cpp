/*
 * Checks how the contents of an archive are read from a program's text output and then compared
 * with the folder that was checked. ParseVerifiedList reads the strict list with checksums, and
 * ParseListing reads the looser table, which has sizes but no checksums. Both give ArchivedEntry
 * items, or nothing when the text does not fit. ArchiveMismatch takes such items together with the
 * folder snapshot and two file identities, and returns an empty string or a message for the user.
 */
#include <gtest/gtest.h>

#include "packer/ArchiveContents.h"
#include "packer/ConfirmArchive.h"

namespace qolt {
namespace {

TEST(ParseVerifiedList, ReadsTheListAtTheEndOfATestsOutput) {
    const std::string output =
        "RAR 5.0 extractor\n\nTesting archive /a/b.uif\n\n\b\b\b\b 50%Testing     张三.jpg  OK\n"
        "\b\b\b\b100%All OK\nVerified entries: 2\nF 12 0000abcd e5bca0e4b889 2e6a7067\n"
        "F 0 00000000 782e6a7067\n";
    // The first line holds a name with a space in it: one field too many.
    EXPECT_FALSE(ParseVerifiedList(output));
    // After the count, each line has four fields: kind, size, eight-digit hexadecimal checksum and
    // the name's bytes in hexadecimal. For example, 782e6a7067 stands for "x.jpg". Text before the
    // count line is skipped.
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
    // Each list must be refused as a whole; the entries that could be read are not returned.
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
    // The archivers differ in the attribute column and in how the table ends: a blank line and a
    // count here, a second dashed line and totals in the other. Neither ending may be taken for an
    // entry.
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
        // The name is the rest of the row after the time, so a space within it is kept.
        EXPECT_EQ((*entries)[0].Name, "张 三.jpg");
        EXPECT_EQ((*entries)[0].Size, 12u);
        EXPECT_EQ((*entries)[0].What, ArchivedEntry::Kind::File);
        // A table has no checksum column, so the value stays unset instead of becoming zero.
        EXPECT_FALSE((*entries)[0].Crc);
        EXPECT_EQ((*entries)[1].What, ArchivedEntry::Kind::Directory);
    }
    // Without a dashed line there is no table, and a size that is not a number spoils the whole
    // result.
    EXPECT_FALSE(ParseListing("ERROR: cannot open\n"));
    EXPECT_FALSE(ParseListing("-----------\n A x 2026-12-21 10:00  a.jpg\n"));
}

}  // namespace
}  // namespace qolt

namespace qolt {
namespace {

// What the archive must hold, the archive as written and as tested, and the
// first difference named.
TEST(ArchiveMismatch, NamesTheFirstDifference) {
    // A folder entry that was not packed lies between the two that were.
    FolderSnapshot checked;
    checked.Entries = {{"a.jpg", {}}, {"sub", {}}, {"b\xFF.jpg", {}}};
    // The first number is an index into Entries, then come size and checksum. Index 2 skips "sub",
    // which was seen in the folder but not packed.
    checked.Contents = {{0, 10, 0x1111}, {2, 20, 0x2222}};
    FileIdentity written;
    written.Device = 1;
    written.Inode = 7;
    written.Size = 500;
    written.ModifiedNs = 100;
    written.ChangedNs = 100;
    FileIdentity moved = written;
    // Device, inode, size and modification time stay equal. One nanosecond in the change time is
    // enough to count as another file.
    moved.ChangedNs = 101;
    using K = ArchivedEntry::Kind;
    // The name RAR stores for the byte 0xFF outside UTF-8: U+E0FF.
    const std::string b = "b\xEE\x83\xBF.jpg";
    const std::vector<ArchivedEntry> exact = {{K::File, "a.jpg", 10, 0x1111},
                                              {K::File, b, 20, 0x2222}};
    struct Case {
        const char* Name;
        std::vector<ArchivedEntry> Reported;
        FileIdentity Tested;
        std::string Reason;  // empty: confirmed
    };
    // Ends every reason: the new archive has been deleted, and the user should check and pack
    // again. The head says that the archive differs from the checked photos.
    const std::string tail = "，新生成的压包文件已删除，请重新检查并压包。";
    const std::string head = "压包文件与检查过的照片不一致：";
    const Case cases[] = {
        {"exactly the checked set", exact, written, ""},
        {"in another order", {exact[1], exact[0]}, written, ""},
        {"sizes alone, from a listing",
         {{K::File, "a.jpg", 10, std::nullopt}, {K::File, b, 20, std::nullopt}},
         written,
         ""},
        {"one missing", {exact[0]}, written, head + "压包文件中缺少文件 b?.jpg" + tail},
        {"one more",
         {exact[0], exact[1], {K::File, "c.jpg", 1, 0}},
         written,
         head + "压包文件中多出了文件 c.jpg" + tail},
        {"one twice",
         {exact[0], exact[0], exact[1]},
         written,
         head + "文件 a.jpg 在压包文件中出现了不止一次" + tail},
        {"a folder",
         {exact[0], exact[1], {K::Directory, "sub", 0, 0}},
         written,
         head + "压包文件中有不该有的项目 sub" + tail},
        {"another size",
         {exact[0], {K::File, b, 21, 0x2222}},
         written,
         head + "文件 b\xEE\x83\xBF.jpg 的大小为 21 字节，检查时为 20 字节" + tail},
        {"other bytes",
         {{K::File, "a.jpg", 10, 0xABCD}, exact[1]},
         written,
         head + "文件 a.jpg 的内容与检查时不同（CRC-32 0000ABCD，检查时为 00001111）" + tail},
        {"a control character in a name",
         {exact[0], exact[1], {K::File, "x\x1B[2J.jpg", 1, 0}},
         written,
         head + "压包文件中多出了文件 x?[2J.jpg" + tail},
        {"the archive changed after the archiver ended", exact, moved,
         "压包文件在压包之后被替换或改动过，不是压包程序写出的文件" + tail},
    };
    // The cases also fix these rules: order does not matter, a missing checksum leaves just the
    // size to compare, and "sub" is refused because it is not in Contents. A missing file is shown
    // under its name from the folder, with "?" for the stray byte, while a wrong size is shown
    // under the name from the archive. An escape character becomes "?" too, so it cannot act on a
    // terminal.
    for (const Case& c : cases) {
        ArchiveConfirmation confirmation;
        confirmation.Checked = &checked;
        confirmation.Written = written;
        confirmation.Tested = c.Tested;
        confirmation.Reported = c.Reported;
        EXPECT_EQ(ArchiveMismatch(confirmation), c.Reason) << c.Name;
    }
    // Reported is left unset, as when the output could not be parsed. That has its own message and
    // is not treated as an empty archive.
    ArchiveConfirmation unreported;
    unreported.Checked = &checked;
    unreported.Written = unreported.Tested = written;
    EXPECT_EQ(ArchiveMismatch(unreported), "无法读取测试程序报告的压包内容" + tail);
}

}  // namespace
}  // namespace qolt
