// A pack that fails, run through photopack-cli as deployed: neither the
// report, nor the run log lines on the console, nor any file the run leaves
// holds the archive password, in UTF-8 or in UTF-16. And while the tools run,
// no process's command line holds it either.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "CliRun.h"
#include "FaultSupport.h"
#include "JpegFixtures.h"
#include "PackerFixtures.h"
#include "TempDir.h"
#include "packer/CheckAndPack.h"
#include "packer/PackReasons.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Label ends up as the last part of the test's name, so it must be unique in the list and hold
// only characters GoogleTest accepts there. Arrange is a plain function pointer, so the lambdas
// given for it can't capture anything; whatever they need must come in through the two parameters.
struct Failure {
    const char* Label;
    // Breaks the run: changes the program directory or adds variables.
    void (*Arrange)(const fs::path& programDir,
                    std::map<std::string, std::optional<std::string>>& env);
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label where it would
// otherwise dump the struct's raw bytes.
void PrintTo(const Failure& c, std::ostream* os) {
    *os << c.Label;
}

class SecretNeverWritten : public ::testing::TestWithParam<Failure> {};

// Widens by putting a zero byte after each character, which is little-endian UTF-16 for ASCII
// input only: "ab" becomes the bytes 61 00 62 00.
std::string Utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST_P(SecretNeverWritten, InAnyByteTheRunWrote) {
    TempDir root;
    const fs::path program = test::MakeProgramDir(root.Path());
    // The program finds its tools beside its own file, so it is copied, not linked.
    fs::copy_file(fs::path(QOLT_OUT_DIR) / "photopack-cli", program / "photopack-cli");
    // Replaces the copied mode bits with read, write and execute for the owner, so the copy can be
    // run whatever mode the build left.
    fs::permissions(program / "photopack-cli", fs::perms::owner_all);
    const fs::path folder = root.Path() / "parent" / "batch";
    fs::create_directories(folder);
    for (int i = 0; i < 3; ++i)
        test::WriteFile(folder / ("p" + std::to_string(i) + ".jpg"),
                        test::PadToSize(test::MakeJpeg({}), 200000));
    // The temporary directory and the working directory both lie under the root, so files the run
    // drops in either are part of the snapshot taken afterwards.
    fs::create_directory(root.Path() / "tmp");

    test::RunSpec request;
    request.Argv = {(program / "photopack-cli").string(), "--", folder.string()};
    request.Env["QOLT_ARCHIVE_PASSWORD"] = std::string(test::TestPassword);
    request.Env["TMPDIR"] = (root.Path() / "tmp").string();
    request.WorkingDir = root.Path().string();
    // Comes after the program directory and the environment are complete, because a fault may
    // delete from the one or add to the other, and before the run that has to meet it.
    GetParam().Arrange(program, request.Env);
    const test::ProgramRun run = test::RunProgram(request);

    // Each of the faults must end in this same status. The checks here are EXPECT, not ASSERT, so
    // the search for the password still happens when the status is wrong.
    EXPECT_EQ(run.Status, 2) << run.Out << run.Err;
    // The failed tool run was logged on standard error, with the password masked.
    EXPECT_NE(run.Err.find("-hp***************"), std::string::npos) << run.Err;

    std::map<std::string, std::string> written = test::Snapshot(root.Path());
    // The program's own binary was put there by the test, not written by the run, so it is left
    // out. The two output streams are added under made-up names and searched in the same loop as
    // the files.
    written.erase((program / "photopack-cli").lexically_relative(root.Path()).string());
    written["(standard output)"] = run.Out;
    written["(standard error)"] = run.Err;
    for (const auto& [where, bytes] : written) {
        EXPECT_EQ(bytes.find(test::TestPassword), std::string::npos) << "password in " << where;
        EXPECT_EQ(bytes.find(Utf16(test::TestPassword)), std::string::npos)
            << "UTF-16 password in " << where;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SecretNeverWritten,
    ::testing::Values(
        Failure{"DiskFullWhileArchiving",
                [](const fs::path&, auto& env) { env["QOLT_RAR_SPACE_LIMIT"] = "100000"; }},
        // An extractor that fails loudly, printing its usage and its complaint.
        Failure{"TesterRejectsItsCommandLine",
                [](const fs::path& program, auto&) {
                    // The old entry has to go first, since create_symlink throws if the path
                    // already exists.
                    fs::remove(program / "bin" / "unrar");
                    fs::create_symlink(fs::path(QOLT_TOOLS_DIR) / "rar", program / "bin" / "unrar");
                }},
        Failure{"TesterMissing",
                [](const fs::path& program, auto&) { fs::remove(program / "bin" / "unrar"); }},
        Failure{"ArchiverMissing",
                [](const fs::path& program, auto&) { fs::remove(program / "bin" / "rar"); }}),
    [](const auto& info) { return std::string(info.param.Label); });

// Everything every process below this one showed in its command line during a pack.
class CommandLineSampler {
  public:
    // The thread starts in the constructor body, when all the members it uses are already
    // initialised. It polls with a pause of 200 microseconds, so a process that starts and ends
    // between two looks can be missed.
    CommandLineSampler() {
        Sampler = std::thread([this] {
            while (!Done) {
                for (const test::Descendant& d : test::LiveDescendants())
                    Seen.insert(d.CommandLine);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~CommandLineSampler() { Stop(); }
    // Seen has no lock: the thread alone touches it until join returns, and only then is it handed
    // out. A second call, such as the destructor's, finds nothing to join. The reference is valid
    // only as long as the sampler lives.
    const std::set<std::string>& Stop() {
        Done = true;
        if (Sampler.joinable()) Sampler.join();
        return Seen;
    }

  private:
    std::atomic<bool> Done{false};
    std::set<std::string> Seen;
    std::thread Sampler;
};

// Packs inside the test process, so the tools it starts are descendants the sampler can list. The
// password guard stays in scope until CheckAndPack has returned.
CheckAndPackResult PackWithRealTools(const fs::path& root, const fs::path& folder) {
    const fs::path program = test::MakeProgramDir(root);
    test::ScopedEnv password("QOLT_ARCHIVE_PASSWORD", std::string(test::TestPassword));
    CheckAndPackRequest request;
    request.Folder = folder.string();
    request.ProgramDir = program.string() + "/";
    return CheckAndPack(request);
}

// Each file is one byte smaller than the one before, so no two share a size: 3 files from 50000
// give 50000, 49999 and 49998. The size must exceed the count, or the unsigned subtraction could
// wrap.
void FillFolder(const fs::path& folder, int count, size_t size) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i)
        test::WriteFile(folder / ("p" + std::to_string(i) + ".jpg"),
                        test::PadToSize(test::MakeJpeg({}), size - static_cast<size_t>(i)));
}

TEST(SecretOffTheCommandLine, InNoProcessWhileTheRealToolsRun) {
    TempDir root;
    const fs::path folder = root.Path() / "parent" / "batch";
    FillFolder(folder, 30, 1000000);  // long enough a run to be seen
    test::ScopedEnv optIn("QOLT_PASSWORD_ON_COMMAND_LINE", std::nullopt);
    test::Watchdog watchdog(300);
    CommandLineSampler sampler;
    const CheckAndPackResult result = PackWithRealTools(root.Path(), folder);
    // Sampling stops only after the pack has returned, so the whole run is covered.
    const std::set<std::string>& seen = sampler.Stop();
    EXPECT_EQ(result.Outcome.Result, PackResult::Succeeded) << result.Outcome.Reason;
    bool archiverSeen = false;
    for (const std::string& line : seen) {
        EXPECT_EQ(line.find(test::TestPassword), std::string::npos) << line;
        // Arguments are separated by zero bytes, so the lengths are given explicitly; without them
        // the string would end at the first zero. Here 8 characters of path, a zero, "a" and a
        // zero make 11. The 5-byte pattern below needs -hp as a whole argument, with nothing
        // attached to it.
        if (line.find(std::string("/bin/rar\0a\0", 11)) != std::string::npos) {
            archiverSeen = true;
            EXPECT_NE(line.find(std::string("\0-hp\0", 5)), std::string::npos) << line;
        }
    }
    // Without this, a run in which the sampler caught no archiver would pass having checked
    // nothing.
    EXPECT_TRUE(archiverSeen) << "the archiver was never seen running";
}

TEST(SecretOffTheCommandLine, TheOptInArgumentFormStillPacks) {
    TempDir root;
    const fs::path folder = root.Path() / "parent" / "batch";
    FillFolder(folder, 3, 50000);
    test::ScopedEnv optIn("QOLT_PASSWORD_ON_COMMAND_LINE", std::string("1"));
    test::Watchdog watchdog(300);
    const CheckAndPackResult result = PackWithRealTools(root.Path(), folder);
    // ASSERT, because the archive is worth opening only after a successful pack. It is looked for
    // beside the folder, as parent/batch.uif, and opened with the same password to show that this
    // form passed it on correctly.
    ASSERT_EQ(result.Outcome.Result, PackResult::Succeeded) << result.Outcome.Reason;
    EXPECT_EQ(result.Notices, std::vector<std::string>{});
    const auto entries = test::ArchiveEntries(folder.string() + ".uif", test::TestPassword);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 3u);
}

}  // namespace
}  // namespace qolt
