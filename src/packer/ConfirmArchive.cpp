/*
 * Decides whether the tested archive is the one the archiver wrote and holds just what was
 * checked. It first compares the two file identities, then walks the reported entries against a
 * map of the checked files, and last looks for checked files that no entry matched. The first
 * difference found ends the comparison and becomes the reason.
 */
#include "ConfirmArchive.h"

#include <cstdio>
#include <map>

#include "platform/TerminalText.h"
#include "platform/Text.h"

namespace qolt {
namespace {

// Closes each mismatch reason. It tells the operator that the new archive has been deleted, but
// nothing here deletes it: that falls to the caller.
constexpr const char* Tail = "新生成的压包文件已删除，请重新检查并压包。";

std::string Hex(uint32_t crc) {
    // Eight digits and the terminating zero; 0x1A2B becomes "00001A2B".
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
    return text;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size &&
           a.ModifiedNs == b.ModifiedNs && a.ChangedNs == b.ChangedNs && !b.IsLink;
}

// The name RAR 5.0 stores for a name on disk: each byte outside valid UTF-8
// as the private-use character U+E000 + byte, as the archivers map it.
std::string StoredName(std::string_view diskName) {
    std::string out;
    for (size_t i = 0; i < diskName.size();) {
        const Utf8Step step = DecodeUtf8(diskName, i);
        if (step.Valid) {
            out.append(diskName.substr(i, step.Length));
            i += step.Length;
            continue;
        }
        // A stray byte 0xFF becomes U+E0FF. Only one byte is passed over, so decoding tries again
        // at the very next one.
        AppendUtf8(out, 0xE000 + static_cast<unsigned char>(diskName[i]));
        ++i;
    }
    return out;
}

// A name from the archive or the folder, never able to steer what shows it.
std::string Shown(std::string_view name) {
    return TerminalSafe(name, {.ReplaceMarks = true});
}

std::string Differs(const std::string& what) {
    return "压包文件与检查过的照片不一致：" + what + "，" + Tail;
}

}  // namespace

std::string ArchiveMismatch(const ArchiveConfirmation& c) {
    // Comes first, since a list of entries proves nothing about a file that was swapped. A missing
    // identity counts as a mismatch, which also keeps the dereferences valid.
    if (!c.Written || !c.Tested || !SameFile(*c.Written, *c.Tested))
        return "压包文件在压包之后被替换或改动过，不是压包程序写出的文件，" + std::string(Tail);
    if (!c.Reported) return "无法读取测试程序报告的压包内容，" + std::string(Tail);

    const auto nameOf = [&](const CheckedContent& file) -> const std::string& {
        return c.Checked->Entries.at(file.Entry).Name;
    };
    // Keyed by the stored form of the name, because that is what entry.Name is compared with; the
    // disk name itself may hold bytes that are not UTF-8.
    std::map<std::string, const CheckedContent*> checked;
    for (const CheckedContent& file : c.Checked->Contents)
        checked.emplace(StoredName(nameOf(file)), &file);
    std::map<std::string, bool> seen;
    for (const ArchivedEntry& entry : *c.Reported) {
        if (entry.What != ArchivedEntry::Kind::File)
            return Differs("压包文件中有不该有的项目 " + Shown(entry.Name));
        const auto found = checked.find(entry.Name);
        if (found == checked.end()) return Differs("压包文件中多出了文件 " + Shown(entry.Name));
        // The first lookup of a name inserts false, so only a second entry of that name gets in
        // here.
        if (seen[entry.Name])
            return Differs("文件 " + Shown(entry.Name) + " 在压包文件中出现了不止一次");
        seen[entry.Name] = true;
        const CheckedContent& file = *found->second;
        if (entry.Size != file.Size)
            return Differs("文件 " + Shown(entry.Name) + " 的大小为 " + std::to_string(entry.Size) +
                           " 字节，检查时为 " + std::to_string(file.Size) + " 字节");
        // An entry without a checksum passes on name and size alone.
        if (entry.Crc && *entry.Crc != file.Crc)
            return Differs("文件 " + Shown(entry.Name) + " 的内容与检查时不同（CRC-32 " +
                           Hex(*entry.Crc) + "，检查时为 " + Hex(file.Crc) + "）");
    }
    // Every entry has matched a checked file by now; what remains is a checked file that was never
    // reported.
    for (const CheckedContent& file : c.Checked->Contents)
        if (!seen.count(StoredName(nameOf(file))))
            return Differs("压包文件中缺少文件 " + Shown(nameOf(file)));
    return "";
}

std::string NoChecksumsNotice() {
    return "注意：所用的测试程序不能报告文件的校验和，只核对了压包文件中的文件名和大小，"
           "没有核对文件内容。";
}

}  // namespace qolt
