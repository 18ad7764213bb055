#pragma once

// What the pack step's tests share, on every platform.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PackerFixtures.h"
#include "packer/ArchivePassword.h"
#include "packer/PackReasons.h"
#include "packer/PackStep.h"
#include "run-model/CheckSession.h"

namespace qolt::test {

// Exactly 22 lower-case letters and digits, the form that is used without a warning. Another form
// would add a line to the run log and break the tests that expect the log to be empty.
inline const std::string Password = "k3j2c3o6f4l4e1q5m9x2al";

inline CheckSession Counts(int32_t fail, int32_t warn, int32_t pass) {
    CheckSession session;
    session.FailCount = fail;
    session.WarnCount = warn;
    session.PassCount = pass;
    return session;
}

// A stand-in rar that notes whether an archive was already there, then writes one.
inline StandIn WritingRar() {
    return {.NoteEarlierArchive = true, .ArchiveBytes = "NEW"};
}

inline bool Exists(const std::string& path) {
    return std::filesystem::exists(Utf8Path(path));
}

// Names in dir that the pack step could have left: its aside copies of an earlier archive.
inline std::vector<std::string> AsideCopies(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Utf8Path(dir))) {
        // Compared as UTF-8, so a folder or archive name with Chinese characters is handled alike
        // whatever the platform's native path encoding.
        const std::u8string name = entry.path().filename().u8string();
        if (name.starts_with(u8".") && name.ends_with(u8"-earlier"))
            names.emplace_back(name.begin(), name.end());
    }
    return names;
}

class PackStepTest : public ::testing::Test {
  protected:
    PackStepTest() : Log(Bench.Root() + "run.log") {
        std::filesystem::create_directories(Utf8Path(Folder));
        // The 1000 bytes count: ProgressFollowsTheToolsByBytes adds 3000 more and expects a total
        // of 4000.
        WriteFile(Folder + "a.jpg", std::string(1000, 'a'));
        Bench.Install("rar", WritingRar());
        Bench.Install("unrar", {});
    }
    // The default session, one passed photo and no failures, lets the pack go ahead. Checked and
    // Control stay unset, so tests of the folder's confirmation, progress or cancelling build
    // their own request.
    PackStepResult Pack(const CheckSession& session = Counts(0, 0, 1)) {
        PackStepRequest request;
        request.Folder = Folder;
        request.ProgramDir = Bench.ProgramDir();
        return RunPackStep(session, request);
    }

    // Bench has to stay the first member: members are constructed in the order of their
    // declaration, and Log, Folder and Archive are all built from its root.
    ToolBench Bench;
    RunLogCapture Log;
    ScopedEnv Env{ArchivePasswordVariable, Password};
    // Cleared, so that a setting in the environment of whoever runs the tests can't change how the
    // tools get the password.
    ScopedEnv NoOptIn{PasswordOnCommandLineVariable, std::nullopt};
    // Ends in the delimiter, because tests append file names directly. The archive is expected
    // beside the folder, under the folder's name.
    std::string Folder = Bench.Root() + "批次01" + PathDelim;
    std::string Archive = Bench.Root() + "批次01.uif";
};

struct FailureCase {
    std::string Name;
    // An empty optional leaves the tool uninstalled, which is how the missing-tool cases are made.
    std::optional<StandIn> Rar, UnRar;
    std::string RarOutput;  // what the failing tool printed
    // Selects whose log line is expected: rar's, or unrar's after a rar run that succeeded.
    bool RarFails;
    int ExitCode;
    std::string Reason;  // {tools}: the tools directory; {root}: the archive's folder; {exe}
};

// Replaces the first occurrence of each placeholder, so a reason may hold each of them once.
// "{tools}rar{exe}" becomes the tools directory, "rar" and the platform's executable suffix.
inline std::string Expand(std::string text, const ToolBench& bench) {
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"{tools}", bench.ToolDir()},
          {"{root}", bench.Root()},
          {"{exe}", ExecutableSuffix}}) {
        const size_t at = text.find(name);
        if (at != std::string::npos) text.replace(at, name.size(), value);
    }
    return text;
}

// One failed tool run, with and without an earlier archive: one run-log line, a
// reason, and the earlier archive kept.
inline void ExpectAFailedToolRun(const FailureCase& c) {
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(c.Name + (earlier ? ", with an earlier archive" : ""));
        ToolBench bench;
        RunLogCapture log(bench.Root() + "run.log");
        ScopedEnv env(ArchivePasswordVariable, Password);
        const std::string folder = bench.Root() + "照片" + PathDelim;
        const std::string archive = bench.Root() + "照片.uif";
        std::filesystem::create_directories(Utf8Path(folder));
        if (earlier) WriteFile(archive, "OLD");
        if (c.Rar) bench.Install("rar", *c.Rar);
        if (c.UnRar) bench.Install("unrar", *c.UnRar);

        PackStepRequest request;
        request.Folder = folder;
        request.ProgramDir = bench.ProgramDir();
        const PackStepResult result = RunPackStep(Counts(0, 0, 1), request);
        const PackOutcome& outcome = result.Outcome;
        EXPECT_EQ(outcome.Result, PackResult::Failed);
        EXPECT_EQ(outcome.ArchivePath, archive);
        EXPECT_EQ(outcome.Reason, Expand(c.Reason, bench));
        // Spelled out here, so a changed SecretMask shows up as a log line that no longer matches.
        const std::string mask(15, '*');
        // The log shows -hp with the mask behind it, although by default the tool gets a bare -hp
        // and reads the password from standard input. The whole log is compared, so the spacing
        // counts and a second line would fail the test.
        const std::string line = c.RarFails
                                     ? "TQoltCompress.Rar Command:[\"" + bench.ToolPath("rar") +
                                           "\" a  -m3  -hp" + mask + " -rr5p  -ep  \"" + archive +
                                           "\"  \"" + folder + "\"]"
                                     : "TQoltCompress.UnRar Command:[\"" + bench.ToolPath("unrar") +
                                           "\" t  -hp" + mask + " \"" + archive + "\" ]";
        EXPECT_EQ(log.Lines(), LogLine(line + ", ExitCode:[" + std::to_string(c.ExitCode) +
                                       "], RarMsg:[" + c.RarOutput + "]"));
        if (earlier) {
            EXPECT_EQ(ReadFile(archive), "OLD");
            EXPECT_EQ(result.Notices, std::vector<std::string>{EarlierArchiveKeptNotice(archive)});
        } else {
            EXPECT_FALSE(Exists(archive)) << "an archive that did not pass stands";
            EXPECT_EQ(result.Notices, std::vector<std::string>{});
        }
        // With OLD back at its path, no aside copy left means the earlier archive was moved back
        // rather than duplicated.
        EXPECT_EQ(AsideCopies(bench.Root()), std::vector<std::string>{});
        // No recorded call means unrar was not started: after a failed rar there is nothing worth
        // testing.
        if (c.RarFails) {
            EXPECT_EQ(bench.Calls("unrar"), std::nullopt);
        }
    }
}

}  // namespace qolt::test
