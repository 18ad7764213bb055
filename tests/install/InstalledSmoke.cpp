/*
 * Runs the programs installed under a usr folder as child processes and checks them with
 * GoogleTest expectations. Each check starts photopack-cli from usr/bin and judges it by exit
 * status, output and the files it leaves in a temporary folder. The password given to the packing
 * check must be the one the program packs with under the given environment, because unrar opens
 * the archive with it.
 */
#include "InstalledSmoke.h"

#include <gtest/gtest.h>

#include "CliRun.h"
#include "JpegFixtures.h"
#include "TempDir.h"

namespace qolt::test {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // name -> bytes

namespace {

// Keyed by bare file name, so directory order does not matter when two results are compared.
// Subfolders are skipped, not descended into.
Files ReadFolder(const fs::path& dir) {
    Files files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file()) files[entry.path().filename()] = ReadFile(entry.path());
    }
    return files;
}

ProgramRun Run(const std::vector<std::string>& argv) {
    RunSpec request;
    request.Argv = argv;
    return RunProgram(request);
}

}  // namespace

Environment WithoutPassword() {
    // nullopt asks for the variable to be removed, which is not the same as setting it to an empty
    // string.
    return {{"QOLT_ARCHIVE_PASSWORD", std::nullopt}};
}

Environment WithPassword(const std::string& password) {
    return {{"QOLT_ARCHIVE_PASSWORD", password}};
}

void ExpectVersion(const fs::path& usr) {
    RunSpec request;
    request.Argv = {(usr / "bin" / "photopack-cli").string(), "--version"};
    const ProgramRun run = RunProgram(request);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, std::string("photopack-cli ") + PROJECT_VERSION + "\n");
}

void ExpectChecksAndPacks(const fs::path& usr, const Environment& env,
                          const std::string& password) {
    TempDir work;
    // The space and the non-ASCII characters must come through the launcher as part of a single
    // argument.
    const fs::path folder = work.Path() / "考场 01";
    const Files photos = {
        {"考生0001.jpg", MakeJpeg({390, 567, false, 75})},
        {"考生0002.JPG", MakeJpeg({780, 1134, true, 90})},
    };
    fs::create_directories(folder);
    for (const auto& [name, bytes] : photos) WriteFile(folder / name, bytes);

    RunSpec request;
    request.Argv = {(usr / "bin" / "photopack-cli").string(), "--color=never", folder.string()};
    request.Env = env;
    request.WorkingDir = work.Path().string();
    const ProgramRun run = RunProgram(request);
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("压包成功！"), std::string::npos) << run.Out;

    const fs::path archive = work.Path() / "考场 01.uif";
    // An ASSERT leaves the function here, so unrar is not run on an archive that was never made.
    ASSERT_TRUE(fs::is_regular_file(archive)) << run.Out << run.Err;
    const std::string unrar = (usr / "lib" / "photopack" / "bin" / "unrar").string();
    const ProgramRun tested = Run({unrar, "t", "-hp" + password, archive.string()});
    EXPECT_EQ(tested.Status, 0) << tested.Out << tested.Err;
    EXPECT_NE(Run({unrar, "t", "-hpwrong", archive.string()}).Status, 0);

    const fs::path out = work.Path() / "extracted";
    fs::create_directories(out);
    // The trailing slash makes unrar take the last argument as the destination folder, not as the
    // name of a file to extract.
    const ProgramRun extracted =
        Run({unrar, "x", "-hp" + password, archive.string(), out.string() + "/"});
    EXPECT_EQ(extracted.Status, 0) << extracted.Out << extracted.Err;
    // Comparing whole maps catches an absent file, an extra one and changed bytes at once. The
    // photos must lie directly in the destination, since ReadFolder ignores subfolders.
    EXPECT_EQ(ReadFolder(out), photos);
}

void ExpectFixes(const fs::path& usr) {
    TempDir work;
    const fs::path folder = work.Path() / "考场 02";
    fs::create_directories(folder);
    WriteFile(folder / "考生0001.jpg", MakeJpeg({480, 640, false, 80}));

    RunSpec request;
    request.Argv = {(usr / "bin" / "photopack-cli").string(), "--fix", folder.string()};
    const ProgramRun run = RunProgram(request);
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    // The whole text is compared, so the counts (one corrected, none copied, none failed) and the
    // output path must match to the last newline.
    EXPECT_EQ(run.Out, "已修正 1 张，原样复制 0 张，无法修正 0 张。\n修正后的相片在：" +
                           folder.string() + "_修正\n");
    EXPECT_EQ(run.Err, "");
    const fs::path fixed = work.Path() / "考场 02_修正" / "考生0001.jpg";
    EXPECT_TRUE(fs::is_regular_file(fixed)) << run.Out << run.Err;
}

}  // namespace qolt::test
