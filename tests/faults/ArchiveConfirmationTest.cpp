// The archive that passed its test must hold exactly what the check read: a
// rewrite of a photo that keeps its size and times, an archiver that reads
// other bytes than the check did, entries cut out or doubled, and an archive
// replaced before its test each end in a failed pack, the earlier archive
// kept. The real tools run, wrapped by sh steps that do the harm.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FaultSupport.h"
#include "JpegFixtures.h"
#include "PackerFixtures.h"
#include "TempDir.h"
#include "packer/CheckAndPack.h"
#include "packer/ConfirmArchive.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::string EarlierBytes = "an earlier archive, kept";
const std::string Succeeded = "压包成功！";

// Photo i of FillFolder: a real JPEG and a trailer after its end marker
// (bytes a rewrite can change without breaking the photo), 10 bytes longer
// than the photo before it.
std::string Photo(int i) {
    return test::MakeJpeg({}) + std::string(100 + static_cast<size_t>(i) * 10, 'T');
}

size_t PhotoBytes(int i) {
    return Photo(i).size();
}

// Six photos of different sizes and a Thumbs.db.
void FillFolder(const fs::path& folder) {
    fs::create_directories(folder);
    for (int i = 0; i < 6; ++i)
        test::WriteFile(folder / ("photo" + std::to_string(i) + ".jpg"), Photo(i));
    test::WriteFile(folder / "Thumbs.db", "thumbnail cache");
}

std::string Quoted(const fs::path& path) {
    const std::string text = path.string();
    return "'" + text + "'";
}

void WriteScript(const fs::path& path, const std::string& body) {
    test::WriteFile(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

// bin/rar and bin/unrar run the real tools after the given sh steps; the
// archiver's arguments end in the archive ($6) and the folder ($7), the
// test's in the archive ($3).
fs::path ProgramWith(const fs::path& root, const std::string& rarSteps,
                     const std::string& unrarSteps) {
    const fs::path dir = root / "prog";
    fs::create_directories(dir / "bin");
    const fs::path tools(QOLT_TOOLS_DIR);
    WriteScript(dir / "bin" / "rar",
                "real=" + Quoted(tools / "rar") + "\n" + rarSteps + "\nexec \"$real\" \"$@\"\n");
    WriteScript(dir / "bin" / "unrar", "real=" + Quoted(tools / "unrar") + "\n" + unrarSteps +
                                           "\nexec \"$real\" \"$@\"\n");
    return dir;
}

// The archiver packs a copy of the folder, changed by steps run inside it:
// what a file system that serves other bytes to a second open gives it.
std::string PacksAChangedCopy(const std::string& steps) {
    return "copy=$(mktemp -d)\ncp -a \"$7\". \"$copy\"/\n(cd \"$copy\" && " + steps +
           ")\nset -- \"$1\" \"$2\" \"$3\" \"$4\" \"$5\" \"$6\" \"$copy/\"";
}

struct PackRun {
    CheckAndPackResult Result;
    std::string Report;
};

PackRun Pack(const fs::path& folder, const fs::path& program, RunControl control = {}) {
    test::ScopedEnv password("QOLT_ARCHIVE_PASSWORD", std::string(test::TestPassword));
    test::RunLogCapture capture(folder.parent_path() / "run.log");
    CheckAndPackRequest request;
    request.Folder = folder.string();
    request.ProgramDir = program.string() + "/";
    request.Control = std::move(control);
    PackRun run;
    run.Result = CheckAndPack(request);
    MemoryReportView view;
    WriteReport(run.Result.Session, run.Result.Outcome, view);
    run.Report = view.Text();
    return run;
}

const std::string Refused = "，新生成的压包文件已删除，请重新检查并压包。";

std::string Differs(const std::string& what) {
    return "压包文件与检查过的照片不一致：" + what + Refused;
}

TEST(ArchiveConfirmation, AnArchiveThatIsNotExactlyTheCheckedSetFails) {
    struct Case {
        const char* Name;
        std::string RarSteps, UnrarSteps;
        std::string Reason;
    };
    const Case cases[] = {
        {"an entry cut out", PacksAChangedCopy("rm photo3.jpg"), "",
         Differs("压包文件中缺少文件 photo3.jpg")},
        {"an entry doubled", "set -- \"$@\" \"$7\"", "",
         Differs("文件 Thumbs.db 在压包文件中出现了不止一次")},
        {"two photos swapped",
         PacksAChangedCopy("mv photo1.jpg x && mv photo2.jpg photo1.jpg && "
                           "mv x photo2.jpg"),
         "",
         Differs("文件 photo1.jpg 的大小为 " + std::to_string(PhotoBytes(2)) + " 字节，检查时为 " +
                 std::to_string(PhotoBytes(1)) + " 字节")},
        {"other bytes at the archiver's open",
         PacksAChangedCopy("printf X | dd of=photo4.jpg bs=1 seek=2400 conv=notrunc 2>/dev/null"),
         "", ""},
        {"another Thumbs.db at the archiver's open",
         PacksAChangedCopy("printf 'thumbnail CACHE' > Thumbs.db"), "", ""},
        {"the archive replaced before its test", "",
         "cp \"$3\" \"$3.copy\" && mv \"$3.copy\" \"$3\"",
         "压包文件在压包之后被替换或改动过，不是压包程序写出的文件" + Refused},
        {"the archive rewritten in place before its test", "",
         "sleep 0.05; cat \"$3\" > \"$3.copy\" && cat \"$3.copy\" > \"$3\"",
         "压包文件在压包之后被替换或改动过，不是压包程序写出的文件" + Refused},
    };
    for (const Case& c : cases) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (earlier ? ", with an earlier archive" : ""));
            TempDir root;
            const fs::path folder = root.Path() / "批次";
            FillFolder(folder);
            const fs::path archive = folder.string() + ".uif";
            if (earlier) test::WriteFile(archive, EarlierBytes);
            const PackRun run = Pack(folder, ProgramWith(root.Path(), c.RarSteps, c.UnrarSteps));
            EXPECT_EQ(run.Result.Outcome.Result, PackResult::Failed);
            EXPECT_EQ(run.Report.find(Succeeded), std::string::npos);
            if (c.Reason.empty()) {
                // Same size, other bytes: only the checksum can tell.
                EXPECT_NE(run.Result.Outcome.Reason.find("的内容与检查时不同（CRC-32 "),
                          std::string::npos)
                    << run.Result.Outcome.Reason;
            } else {
                EXPECT_EQ(run.Result.Outcome.Reason, c.Reason);
            }
            if (earlier)
                EXPECT_EQ(test::ReadFile(archive), EarlierBytes);
            else
                EXPECT_FALSE(fs::exists(fs::symlink_status(archive)));
        }
    }
}

// The same tools without harm pack the folder: the wrappers alone change nothing.
TEST(ArchiveConfirmation, TheWrappedToolsPackAnUnharmedFolder) {
    TempDir root;
    const fs::path folder = root.Path() / "批次";
    FillFolder(folder);
    const PackRun run = Pack(folder, ProgramWith(root.Path(), PacksAChangedCopy("true"), ""));
    EXPECT_EQ(run.Result.Outcome.Result, PackResult::Succeeded) << run.Result.Outcome.Reason;
    EXPECT_EQ(run.Result.Notices, std::vector<std::string>{});
    const auto entries = test::ArchiveEntries(folder.string() + ".uif", test::TestPassword);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 7u);
}

// A photo rewritten through a shared mapping whose page was dirtied before
// the run keeps its size, modification and change times; the archiver reads
// the new bytes, and the checksum tells.
TEST(ArchiveConfirmation, ARewriteThroughASharedMappingAfterTheCheckFails) {
    TempDir root;
    const fs::path folder = root.Path() / "批次";
    FillFolder(folder);
    const fs::path photo = folder / "photo2.jpg";
    const int fd = open(photo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    auto* bytes = static_cast<char*>(
        mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(bytes, MAP_FAILED);
    const size_t trailer = static_cast<size_t>(st.st_size) - 1;
    bytes[trailer] = 'T';  // dirties the page, times move now, before the check
    bool rewritten = false;
    RunControl control;
    control.Progress = [&](const RunProgress& p) {
        if (p.Phase != RunPhase::Packing || rewritten) return;
        bytes[trailer] = 'X';
        rewritten = true;
    };
    const PackRun run = Pack(folder, ProgramWith(root.Path(), "", ""), control);
    munmap(bytes, static_cast<size_t>(st.st_size));
    close(fd);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(run.Result.Outcome.Result, PackResult::Failed);
    EXPECT_EQ(run.Report.find(Succeeded), std::string::npos);
    // Should writeback have cleaned the page meanwhile, the times moved and the
    // folder check refuses first; either way the archive is gone.
    const std::string& reason = run.Result.Outcome.Reason;
    EXPECT_TRUE(reason.find("文件 photo2.jpg 的内容与检查时不同（CRC-32 ") != std::string::npos ||
                reason.find("照片文件夹在检查之后发生了变化") != std::string::npos)
        << reason;
    EXPECT_FALSE(fs::exists(folder.string() + ".uif"));
}

// A tester that reports no checksums: names and sizes are compared, and the
// operator is told that the contents were not.
TEST(ArchiveConfirmation, ATesterWithoutChecksumsComparesNamesAndSizesAndSaysSo) {
    const std::string thirdParty = "unset QOLT_UNRAR_VERIFIED_LIST";
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "an entry cut out" : "unharmed");
        TempDir root;
        const fs::path folder = root.Path() / "批次";
        FillFolder(folder);
        const PackRun run = Pack(
            folder,
            ProgramWith(root.Path(), cut ? PacksAChangedCopy("rm photo5.jpg") : "", thirdParty));
        EXPECT_EQ(run.Result.Notices, std::vector<std::string>{NoChecksumsNotice()});
        if (cut) {
            EXPECT_EQ(run.Result.Outcome.Result, PackResult::Failed);
            EXPECT_EQ(run.Result.Outcome.Reason, Differs("压包文件中缺少文件 photo5.jpg"));
        } else {
            EXPECT_EQ(run.Result.Outcome.Result, PackResult::Succeeded)
                << run.Result.Outcome.Reason;
        }
    }
}

}  // namespace
}  // namespace qolt
