/*
 * Runs the archiver and the extractor as separate processes and judges them by exit code, printed
 * text and the files left on disk. The main path is to build a folder, pack it, and read the
 * archive back with the project's own extractor and two independent readers. Small helpers turn
 * each reader's listing into a set of names, so that different output formats can be compared with
 * one expected map. Tests that build files do so in a temporary folder of their own. Exit codes
 * carry much of the meaning: 7 is a wrong command line, 10 is nothing to work on and 11 is a
 * missing or wrong password.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "ArchiveFixtures.h"
#include "ForgedArchive.h"
#include "RarSamples.h"
#include "TempArchiveFile.h"
#include "TempDir.h"
#include "TestBytes.h"
#include "ToolRun.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunTool;
using test::RunWasmUnrar;
using test::ToolResult;
using test::WriteFile;

const std::string kPassword = "k3g5r8k1f5n1w3e7h6i9av";

// The names and contents of a photo folder like the packer's, and a
// subfolder whose content must stay out without -r.
std::map<std::string, std::string> MakePhotoFolder(const fs::path& dir, int smallFiles) {
    // Maps each expected name to its content. Four fixed entries come on top of smallFiles, so a
    // call with 1000 gives 1004 files.
    std::map<std::string, std::string> files;
    files["考生 张三 01.jpg"] = test::PseudoRandomBytes(1234, 1);
    // A file without any bytes must still get an entry of its own and come back empty.
    files["empty.jpg"] = "";
    files["big 300k.jpg"] = test::PseudoRandomBytes(300 * 1024, 2);
    files[".hidden.jpg"] = "dot file";
    for (int i = 0; i < smallFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%04d.jpg", i);
        // Sizes run from 50 to 149 bytes and every small file has its own seed, so contents
        // swapped between two names would be noticed.
        files[name] = test::PseudoRandomBytes(50 + i % 100, 100 + i);
    }
    // Creates dir as well, as the parent of sub, so it has to come before the files are written.
    fs::create_directories(dir / "sub");
    WriteFile(dir / "sub" / "inner.jpg", "not without -r");
    for (const auto& [name, data] : files) WriteFile(dir / name, data);
    return files;
}

// The listing also has a Path line for the archive itself, above the dashed separator. The search
// therefore starts at the separator, or at the top if there is none.
std::set<std::string> SevenZipNames(const std::string& output) {
    std::set<std::string> names;
    const size_t body = output.find("----------");
    size_t pos = body == std::string::npos ? 0 : body;
    while ((pos = output.find("\nPath = ", pos)) != std::string::npos) {
        // Steps over the eight characters of the marker, newline included, to the start of the
        // name. The next search goes on from there.
        pos += 8;
        const size_t end = output.find('\n', pos);
        names.insert(output.substr(pos, end - pos));
    }
    return names;
}

// Takes each name up to the next quote and does not undo JSON escapes, so it suits names that need
// none.
std::set<std::string> WasmNames(const std::string& json) {
    std::set<std::string> names;
    size_t pos = 0;
    while ((pos = json.find("\"name\":\"", pos)) != std::string::npos) {
        pos += 8;
        const size_t end = json.find('"', pos);
        names.insert(json.substr(pos, end - pos));
    }
    return names;
}

std::set<std::string> Keys(const std::map<std::string, std::string>& files) {
    std::set<std::string> keys;
    for (const auto& entry : files) keys.insert(entry.first);
    return keys;
}

// Checks both directions: the count shows extra entries, and reading each expected file shows
// missing or changed ones. Only the top level is walked, so an extracted subfolder fails as an
// entry that is not a regular file.
void ExpectSameFiles(const fs::path& dir, const std::map<std::string, std::string>& files) {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        ++count;
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
    }
    EXPECT_EQ(count, files.size());
    for (const auto& [name, data] : files) EXPECT_EQ(ReadFile(dir / name), data) << name;
}

// Without arguments both programs must start and end with 7, the code for a wrong command line.
TEST(RarTools, SmokeBothProgramsRun) {
    const ToolResult rar = RunTool({test::RarPath()});
    EXPECT_EQ(rar.ExitCode, 7) << rar.Output;
    EXPECT_NE(rar.Output.find("Usage"), std::string::npos);
    const ToolResult unrar = RunTool({test::UnrarPath()});
    EXPECT_EQ(unrar.ExitCode, 7) << unrar.Output;
}

TEST(RarTools, PackerLineMakesAnArchiveBothRealReadersAccept) {
    test::TempDir tmp;
    // The space and the non-ASCII characters check that paths reach the programs whole.
    const fs::path photos = tmp.Path() / "照片 批次";
    const auto files = MakePhotoFolder(photos, 1000);
    const std::string archive = (tmp.Path() / "照片 批次.uif").string();
    // The switches -m3 and -rr5p ask for compression and recovery data. The archiver accepts both
    // and still succeeds, but must say that it stored the files and made no recovery record. The
    // empty argument has to be tolerated as well, and -ep keeps the folder's path out of the
    // stored names.
    const ToolResult made = RunTool({test::RarPath(), "a", "-m3", "-hp" + kPassword, "-rr5p", "",
                                     "-ep", archive, photos.string() + "/"});
    ASSERT_EQ(made.ExitCode, 0) << made.Output;
    // The password stands on the command line, so an echo of the arguments or of an error text
    // could print it. Neither program may do so.
    EXPECT_EQ(made.Output.find(kPassword), std::string::npos);
    EXPECT_NE(made.Output.find("no recovery record"), std::string::npos);
    EXPECT_NE(made.Output.find("stored"), std::string::npos);

    const ToolResult ours = RunTool({test::UnrarPath(), "t", "-hp" + kPassword, archive});
    EXPECT_EQ(ours.ExitCode, 0) << ours.Output;
    EXPECT_NE(ours.Output.find("All OK"), std::string::npos);
    EXPECT_EQ(ours.Output.find(kPassword), std::string::npos);

    // 7-Zip: names, bytes, wrong password, no password.
    const ToolResult list7 =
        RunTool({test::SevenZipPath(), "l", "-slt", "-p" + kPassword, archive});
    ASSERT_EQ(list7.ExitCode, 0) << list7.Output;
    EXPECT_EQ(SevenZipNames(list7.Output), Keys(files));
    const fs::path out7 = tmp.Path() / "out7";
    const ToolResult x7 =
        RunTool({test::SevenZipPath(), "x", "-p" + kPassword, "-o" + out7.string(), archive});
    ASSERT_EQ(x7.ExitCode, 0) << x7.Output;
    ExpectSameFiles(out7, files);
    EXPECT_NE(RunTool({test::SevenZipPath(), "t", "-pwrongpassword", archive}).ExitCode, 0);
    // The headers are encrypted too, so without the password the listing must fail and must not
    // show even a name that is known to be inside.
    const ToolResult bare7 = RunTool({test::SevenZipPath(), "l", "-p", archive});
    EXPECT_NE(bare7.ExitCode, 0);
    EXPECT_EQ(bare7.Output.find("p0000.jpg"), std::string::npos);

    // unrar compiled to WebAssembly: the same.
    const ToolResult listW = RunWasmUnrar({"list", archive, kPassword});
    ASSERT_EQ(listW.ExitCode, 0) << listW.Output;
    EXPECT_NE(listW.Output.find("\"headerEncrypted\":true"), std::string::npos);
    EXPECT_EQ(WasmNames(listW.Output), Keys(files));
    // Each reader extracts into its own folder, because ExpectSameFiles counts everything it finds
    // there.
    const fs::path outW = tmp.Path() / "outW";
    const ToolResult xW = RunWasmUnrar({"extract", archive, outW.string(), kPassword});
    ASSERT_EQ(xW.ExitCode, 0) << xW.Output;
    ExpectSameFiles(outW, files);
    const ToolResult wrongW = RunWasmUnrar({"list", archive, "wrongpassword"});
    EXPECT_NE(wrongW.ExitCode, 0);
    EXPECT_NE(wrongW.Output.find("ERAR_BAD_PASSWORD"), std::string::npos) << wrongW.Output;
    const ToolResult bareW = RunWasmUnrar({"list", archive});
    EXPECT_NE(bareW.ExitCode, 0);
    EXPECT_EQ(bareW.Output.find("p0000.jpg"), std::string::npos);
}

// The verified list, asked for through the environment, follows the test's
// own output unchanged: every entry once, its size, the CRC-32 of its
// decrypted data and its name in hex; after a failed test there is none.
TEST(RarTools, TestListsWhatItVerifiedOnlyWhenAskedAndOnlyWhenAllIsWell) {
    test::TempDir dir;
    const fs::path photos = dir.Path() / "photos";
    const auto files = MakePhotoFolder(photos, 20);
    const std::string archive = (dir.Path() / "photos.uif").string();
    ASSERT_EQ(RunTool({test::RarPath(), "a", "-m3", "-hp" + kPassword, "-rr5p", "-ep", archive,
                       photos.string() + "/"})
                  .ExitCode,
              0);
    const std::string asked = "QOLT_UNRAR_VERIFIED_LIST=1";
    // One thread and four must both give the complete list. The order of the entries is not
    // checked, since each is looked up by name.
    for (const char* threads : {"-mt1", "-mt4"}) {
        SCOPED_TRACE(threads);
        const ToolResult plain =
            RunTool({test::UnrarPath(), "t", threads, "-hp" + kPassword, archive});
        ASSERT_EQ(plain.ExitCode, 0) << plain.Output;
        EXPECT_EQ(plain.Output.find("Verified entries"), std::string::npos);
        const ToolResult listed =
            RunTool({test::UnrarPath(), "t", threads, "-hp" + kPassword, archive}, {asked});
        ASSERT_EQ(listed.ExitCode, 0) << listed.Output;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. Whatever is left after that prefix is taken as the list, which is why both runs
        // must print the same text before it.
        ASSERT_EQ(listed.Output.rfind(plain.Output, 0), 0u) << listed.Output;
        std::istringstream list(listed.Output.substr(plain.Output.size()));
        std::string head;
        std::getline(list, head);
        EXPECT_EQ(head, "Verified entries: " + std::to_string(files.size()));
        std::map<std::string, std::string> seen;
        // Fields are split at white space. That works for a name such as "big 300k.jpg" only
        // because names arrive in hex.
        for (std::string kind, crc, hex; list >> kind;) {
            uint64_t size = 0;
            list >> size >> crc >> hex;
            std::string name;
            // Two digits make one byte: 70 becomes 0x70, the letter p.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                name += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            EXPECT_EQ(kind, "F") << name;
            ASSERT_EQ(files.count(name), 1u) << name;
            EXPECT_EQ(size, files.at(name).size()) << name;
            // Room for eight digits and the terminator. The zero padding matters for empty.jpg,
            // whose CRC-32 is 0 and must be listed as 00000000.
            char expected[9];
            std::snprintf(expected, sizeof expected, "%08x",
                          static_cast<unsigned>(test::Crc32(files.at(name))));
            EXPECT_EQ(crc, expected) << name;
            // Inserting fails for a name already seen, so a repeated entry shows here. With the
            // lookup above and the count below, the list must match the folder one to one.
            EXPECT_TRUE(seen.emplace(name, crc).second) << name;
        }
        EXPECT_EQ(seen.size(), files.size());
    }
    // One byte of data changed: the test fails and lists nothing.
    std::string bytes = ReadFile(archive);
    // The 300 KiB file makes up nearly the whole archive, so the middle byte lies in its data. The
    // XOR changes that byte whatever its value is and keeps the file size.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
    WriteFile(archive, bytes);
    const ToolResult damaged =
        RunTool({test::UnrarPath(), "t", "-hp" + kPassword, archive}, {asked});
    EXPECT_NE(damaged.ExitCode, 0);
    EXPECT_EQ(damaged.Output.find("Verified entries"), std::string::npos) << damaged.Output;
}

TEST(RarTools, DataOnlyPasswordLeavesNamesListable) {
    test::TempDir tmp;
    const fs::path photos = tmp.Path() / "photos";
    const auto files = MakePhotoFolder(photos, 3);
    const std::string archive = (tmp.Path() / "p.rar").string();
    // Packed with -p instead of -hp. The listings that follow are given no password and must still
    // see every name.
    ASSERT_EQ(
        RunTool({test::RarPath(), "a", "-p" + kPassword, "-ep", archive, photos.string() + "/"})
            .ExitCode,
        0);
    const ToolResult list7 = RunTool({test::SevenZipPath(), "l", "-slt", archive});
    EXPECT_EQ(list7.ExitCode, 0) << list7.Output;
    EXPECT_EQ(SevenZipNames(list7.Output), Keys(files));
    EXPECT_NE(RunTool({test::SevenZipPath(), "t", "-pwrongpassword", archive}).ExitCode, 0);
    const ToolResult listW = RunWasmUnrar({"list", archive});
    EXPECT_EQ(listW.ExitCode, 0) << listW.Output;
    EXPECT_EQ(WasmNames(listW.Output), Keys(files));
    EXPECT_NE(listW.Output.find("\"encrypted\":true"), std::string::npos);
    // Goes to a separate folder, so that anything a failed run leaves cannot upset the count in
    // outW.
    EXPECT_NE(RunWasmUnrar({"extract", archive, (tmp.Path() / "o").string()}).ExitCode, 0);
    const fs::path outW = tmp.Path() / "outW";
    ASSERT_EQ(RunWasmUnrar({"extract", archive, outW.string(), kPassword}).ExitCode, 0);
    ExpectSameFiles(outW, files);
    EXPECT_EQ(RunTool({test::UnrarPath(), "t", "-p" + kPassword, archive}).ExitCode, 0);
    EXPECT_EQ(RunTool({test::UnrarPath(), "l", archive}).ExitCode, 0);
    // Listing works without the password, but testing has to read the encrypted data and so ends
    // with 11.
    EXPECT_EQ(RunTool({test::UnrarPath(), "t", archive}).ExitCode, 11);
}

TEST(RarTools, RecursionLinksSpecialFilesAndOddNames) {
    test::TempDir tmp;
    const fs::path dir = tmp.Path() / "in";
    fs::create_directories(dir / "sub");
    WriteFile(dir / "a.jpg", "A");
    WriteFile(dir / "sub" / "b.jpg", "B");
    WriteFile(tmp.Path() / "target.jpg", "linked content");
    fs::create_symlink(tmp.Path() / "target.jpg", dir / "link.jpg");
    // Nothing ever writes to this FIFO, so opening it for reading in the ordinary way would block.
    // That is why the run below has a limit of 20 and TimedOut is checked.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    WriteFile(dir / "bad\xff\xfe.jpg", "not UTF-8");
    const std::string archive = (tmp.Path() / "r.rar").string();

    const ToolResult flat = RunTool(
        {test::RarPath(), "a", "-hp" + kPassword, "-ep", archive, dir.string() + "/"}, {}, 20);
    EXPECT_FALSE(flat.TimedOut);
    EXPECT_EQ(flat.ExitCode, 1) << flat.Output;  // the FIFO is skipped with a warning
    EXPECT_NE(flat.Output.find("pipe"), std::string::npos);
    const ToolResult list7 =
        RunTool({test::SevenZipPath(), "l", "-slt", "-p" + kPassword, archive});
    // Each byte that is not valid UTF-8 shows up as the code point 0xE000 plus the byte: 0xff
    // becomes U+E0FF, which is ee 83 bf in UTF-8, and 0xfe becomes ee 83 be. The folder sub is
    // absent because -r was not given.
    EXPECT_EQ(SevenZipNames(list7.Output),
              (std::set<std::string>{"a.jpg", "bad\xee\x83\xbf\xee\x83\xbe.jpg", "link.jpg"}));
    const fs::path out = tmp.Path() / "out";
    ASSERT_EQ(
        RunTool({test::UnrarPath(), "x", "-hp" + kPassword, archive, out.string() + "/"}).ExitCode,
        0);
    EXPECT_EQ(ReadFile(out / "link.jpg"), "linked content");
    // The archive holds what the link pointed to, so extraction gives a regular file and does not
    // depend on the target.
    EXPECT_FALSE(fs::is_symlink(out / "link.jpg"));

    // With the FIFO gone there is nothing to warn about, so the next run must end with 0. It
    // writes to the same path and replaces the flat archive.
    fs::remove(dir / "pipe");
    const ToolResult deep = RunTool(
        {test::RarPath(), "a", "-hp" + kPassword, "-r", "-ep1", archive, dir.string() + "/"});
    EXPECT_EQ(deep.ExitCode, 0) << deep.Output;
    const ToolResult listDeep =
        RunTool({test::SevenZipPath(), "l", "-slt", "-p" + kPassword, archive});
    // Now -r brings in the subfolder, which is an entry of its own, and -ep1 keeps the path below
    // the input folder: sub/b.jpg, not b.jpg.
    EXPECT_EQ(SevenZipNames(listDeep.Output),
              (std::set<std::string>{"a.jpg", "bad\xee\x83\xbf\xee\x83\xbe.jpg", "link.jpg", "sub",
                                     "sub/b.jpg"}));
    EXPECT_EQ(RunTool({test::SevenZipPath(), "t", "-p" + kPassword, archive}).ExitCode, 0);
    EXPECT_EQ(RunWasmUnrar({"list", archive, kPassword}).ExitCode, 0);
}

TEST(RarTools, ArchiverExitCodes) {
    test::TempDir tmp;
    const fs::path dir = tmp.Path() / "in";
    fs::create_directories(dir);
    WriteFile(dir / "a.jpg", test::PseudoRandomBytes(300 * 1024, 5));
    const std::string pw = "-hp" + kPassword;
    const std::string folder = dir.string() + "/";
    const std::string archive = (tmp.Path() / "x.uif").string();
    fs::create_directories(tmp.Path() / "emptydir");
    struct Row {
        const char* What;
        std::vector<std::string> Args;
        int Code;
    };
    // Three groups: 10 when there is nothing to pack, 9 when the target cannot be created, and 7
    // when the command line is wrong. Apart from the fault under test a row's arguments are kept
    // usable, so that the code can be traced to one cause.
    const Row rows[] = {
        {"missing input folder",
         {"a", pw, "-ep", archive, (tmp.Path() / "nope").string() + "/"},
         10},
        {"folder without files",
         {"a", pw, "-ep", archive, (tmp.Path() / "emptydir").string() + "/"},
         10},
        {"target folder missing",
         {"a", pw, "-ep", (tmp.Path() / "no" / "x.uif").string(), folder},
         9},
        {"target file system read-only", {"a", pw, "-ep", "/proc/x.uif", folder}, 9},
        {"target is a folder", {"a", pw, "-ep", (tmp.Path() / "emptydir").string(), folder}, 9},
        {"no arguments", {}, 7},
        {"unknown command", {"x", pw, archive, folder}, 7},
        {"unknown switch", {"a", "-zz", archive, folder}, 7},
        {"password switch without password", {"a", "-hp", archive, folder}, 7},
        {"level out of range", {"a", "-m9", archive, folder}, 7},
        {"recovery size out of range", {"a", "-rr0p", archive, folder}, 7},
        {"no paths", {"a", pw, archive}, 7},
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv = {test::RarPath()};
        argv.insert(argv.end(), row.Args.begin(), row.Args.end());
        const ToolResult r = RunTool(argv);
        EXPECT_EQ(r.ExitCode, row.Code) << row.What << "\n" << r.Output;
        // Many rows name this path as their target. A failed run must leave nothing there that
        // could be taken for a finished archive.
        EXPECT_FALSE(fs::exists(archive)) << row.What;
        EXPECT_EQ(r.Output.find(kPassword), std::string::npos) << row.What;
    }
    // A temporary file would carry the target's name with a dot before and after it. As above, the
    // search from position 0 is a prefix test.
    for (const auto& entry : fs::directory_iterator(tmp.Path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".x.uif.", 0), std::string::npos);
}

TEST(RarTools, ExtractorSaysWhyAnArchiveDoesNotOpen) {
    test::TempDir tmp;
    fs::create_directories(tmp.Path() / "folder.rar");
    ASSERT_EQ(mkfifo((tmp.Path() / "fifo.rar").c_str(), 0600), 0);
    const std::pair<const char*, const char*> rows[] = {
        {"missing.rar", "No such file or directory"},
        {"folder.rar", "is a directory"},
        {"fifo.rar", "not a regular file"},  // refused without waiting for a writer
    };
    for (const auto& [name, reason] : rows) {
        const std::string archive = (tmp.Path() / name).string();
        // No password is given, so the reason for not opening must be reported without one. The
        // limit of 20 ends the run if the FIFO should block it.
        const ToolResult r = RunTool({test::UnrarPath(), "t", archive}, {}, 20);
        EXPECT_EQ(r.ExitCode, 6) << name << "\n" << r.Output;
        // The newline is part of the expected text, so nothing may follow the reason on that line.
        EXPECT_NE(r.Output.find("ERROR: Cannot open " + archive + ": " + reason + "\n"),
                  std::string::npos)
            << r.Output;
    }
}

TEST(RarTools, ExistingArchiveIsReplacedAfresh) {
    test::TempDir tmp;
    const fs::path dir = tmp.Path() / "in";
    fs::create_directories(dir);
    WriteFile(dir / "a.jpg", "fresh");
    const fs::path archive = tmp.Path() / "x.uif";
    // This is no archive and is far larger than the result. Appending to it, or overwriting only
    // its start, would leave more than the 1000 bytes allowed below for a five-byte photo.
    WriteFile(archive, std::string(100000, 'j'));
    const ToolResult r = RunTool(
        {test::RarPath(), "a", "-hp" + kPassword, "-ep", archive.string(), dir.string() + "/"});
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_LT(fs::file_size(archive), 1000u);
    EXPECT_EQ(ReadFile(archive).substr(0, 4), "Rar!");
    EXPECT_EQ(RunTool({test::SevenZipPath(), "t", "-p" + kPassword, archive.string()}).ExitCode, 0);
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(tmp.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2u);  // the folder and the archive: no temporary file left
}

TEST(RarTools, DiskFullLeavesNoArchive) {
    test::TempDir tmp;
    const fs::path dir = tmp.Path() / "in";
    fs::create_directories(dir);
    WriteFile(dir / "a.jpg", test::PseudoRandomBytes(300 * 1024, 9));
    WriteFile(dir / "huge.jpg",
              test::PseudoRandomBytes(5 * 1024 * 1024, 10));  // streamed, not buffered
    const fs::path archive = tmp.Path() / "x.uif";
    // The two photos hold 307200 and 5242880 bytes. A limit of 100 is reached almost at once,
    // 200000 is less than either photo, and 2000000 has room for the small one but not the large
    // one, so writing breaks off at different stages.
    for (const char* limit : {"100", "200000", "2000000"}) {
        const ToolResult r = RunTool(
            {test::RarPath(), "a", "-hp" + kPassword, "-ep", archive.string(), dir.string() + "/"},
            {std::string("QOLT_RAR_SPACE_LIMIT=") + limit});
        EXPECT_EQ(r.ExitCode, 5) << limit << "\n" << r.Output;
        EXPECT_NE(r.Output.find("No space left"), std::string::npos) << r.Output;
        EXPECT_FALSE(fs::exists(archive));
        // Counting entries finds a leftover temporary file whatever its name is. Only the input
        // folder may remain.
        size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(tmp.Path())) {
            (void)entry;
            ++entries;
        }
        EXPECT_EQ(entries, 1u) << limit;
    }
    // The same command without the limit must succeed, which shows that the limit caused the
    // failures and that they left nothing to block a new run.
    const ToolResult ok = RunTool(
        {test::RarPath(), "a", "-hp" + kPassword, "-ep", archive.string(), dir.string() + "/"});
    EXPECT_EQ(ok.ExitCode, 0);
    EXPECT_EQ(RunTool({test::SevenZipPath(), "t", "-p" + kPassword, archive.string()}).ExitCode, 0);
    EXPECT_EQ(RunWasmUnrar({"list", archive.string(), kPassword}).ExitCode, 0);
}

std::string Sample(const char* name) {
    return test::RarSamplePath(name).string();
}

TEST(RarTools, ExtractorOnArchivesOfRealRar) {
    // Both samples are asked for before any program runs, since the checks below need them.
    for (const char* name : {"rar5-hpsw.rar", "example-hp-store.rar"})
        QOLT_SKIP_WITHOUT_RAR_SAMPLE(name);
    const ToolResult good =
        RunTool({test::UnrarPath(), "t", "-hppassword", Sample("rar5-hpsw.rar")});
    // One file uses a compression method the extractor does not support, so the run as a whole
    // fails, yet the other file must still be reported. The code must not be 11, because the
    // password is right.
    EXPECT_NE(good.ExitCode, 0) << good.Output;
    EXPECT_NE(good.ExitCode, 11);
    EXPECT_NE(good.Output.find("stest2.txt"), std::string::npos);
    EXPECT_NE(good.Output.find("Unsupported compression method 3: stest1.txt"), std::string::npos)
        << good.Output;
    const ToolResult list =
        RunTool({test::UnrarPath(), "l", "-hppassword", Sample("rar5-hpsw.rar")});
    EXPECT_EQ(list.ExitCode, 0);
    EXPECT_NE(list.Output.find("stest1.txt"), std::string::npos);
    EXPECT_NE(list.Output.find("stest2.txt"), std::string::npos);
    // A password that merely begins with the right one counts as wrong, and no password at all
    // gives the same code.
    EXPECT_EQ(RunTool({test::UnrarPath(), "t", "-hppassword222", Sample("rar5-hpsw.rar")}).ExitCode,
              11);
    EXPECT_EQ(RunTool({test::UnrarPath(), "t", Sample("rar5-hpsw.rar")}).ExitCode, 11);
    // Naming only the supported file leaves the unsupported one out, so the same archive now
    // passes.
    EXPECT_EQ(
        RunTool({test::UnrarPath(), "t", "-hppassword", Sample("rar5-hpsw.rar"), "stest2.txt"})
            .ExitCode,
        0);
    // A pattern that matches no entry is an error with its own code, not a success with nothing
    // done.
    EXPECT_EQ(
        RunTool({test::UnrarPath(), "t", "-hppassword", Sample("rar5-hpsw.rar"), "none*"}).ExitCode,
        10);
    const ToolResult example =
        RunTool({test::UnrarPath(), "t", "-hp" + kPassword, Sample("example-hp-store.rar")});
    EXPECT_EQ(example.ExitCode, 0) << example.Output;
    EXPECT_NE(example.Output.find("All OK"), std::string::npos);
    test::TempDir tmp;
    ASSERT_EQ(RunTool({test::UnrarPath(), "x", "-hp" + kPassword, Sample("example-hp-store.rar"),
                       tmp.Str()})
                  .ExitCode,
              0);
    EXPECT_EQ(ReadFile(tmp.Path() / "考生1.jpg"), "\xff\xd8hello\xff\xd9");
    EXPECT_EQ(RunTool({test::UnrarPath(), "t", (tmp.Path() / "missing.rar").string()}).ExitCode, 6);
    EXPECT_EQ(RunTool({test::UnrarPath(), "q", Sample("example-hp-store.rar")}).ExitCode, 7);
    EXPECT_EQ(RunTool({test::UnrarPath(), "t", "-zz", Sample("example-hp-store.rar")}).ExitCode, 7);
}

TEST(RarTools, ExtractionStaysInsideTheDestination) {
    test::TempDir tmp;
    const fs::path outside = tmp.Path() / "outside";
    const fs::path dest = tmp.Path() / "dest";
    fs::create_directories(outside);
    fs::create_directories(dest);
    // This link inside the destination leads out of it. The name link/evil4.txt looks harmless as
    // text, so the names alone are not enough to judge by.
    fs::create_directory_symlink(outside, dest / "link");
    SystemRandom random;
    // Seen from dest, ../evil1.txt lands beside it. So does a/../../evil3.txt, where the first ..
    // cancels a and the second leaves dest. The good entry comes last, to show that the ones
    // before it do not stop the run.
    const std::string archive = test::WriteArchive({"", false, 0},
                                                   {{"../evil1.txt", "x"},
                                                    {"/tmp/evil2.txt", "x"},
                                                    {"a/../../evil3.txt", "x"},
                                                    {"link/evil4.txt", "x"},
                                                    {"ok/fine.txt", "fine"}},
                                                   random);
    const fs::path path = tmp.Path() / "hostile.rar";
    WriteFile(path, archive);
    const ToolResult r = RunTool({test::UnrarPath(), "x", path.string(), dest.string() + "/"});
    // Entries that were refused must show in the exit code, even though a good file was extracted.
    EXPECT_NE(r.ExitCode, 0) << r.Output;
    EXPECT_EQ(ReadFile(dest / "ok" / "fine.txt"), "fine");
    EXPECT_FALSE(fs::exists(tmp.Path() / "evil1.txt"));
    EXPECT_FALSE(fs::exists("/tmp/evil2.txt"));
    EXPECT_FALSE(fs::exists(tmp.Path() / "evil3.txt"));
    // An empty folder proves that nothing was written through the link.
    EXPECT_TRUE(fs::is_empty(outside));
}

}  // namespace
}  // namespace qolt
