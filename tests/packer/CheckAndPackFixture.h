#pragma once

// What the check-and-pack tests share, on every platform.
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "JpegFixtures.h"
#include "PackerFixtures.h"
#include "packer/ArchivePassword.h"
#include "packer/CheckAndPack.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt::test {

inline const std::string CheckAndPackPassword = "k3j2c3o6f4l4e1q5m9x2al";
// The three sizes MakePhotos writes, 90000 in all; a tool at 60% therefore stands for 54000 bytes.
inline constexpr uint64_t PhotoBytes = 20000 + 30000 + 40000;

inline std::string Report(const CheckAndPackResult& result) {
    MemoryReportView view;
    WriteReport(result.Session, result.Outcome, view);
    return view.Text();
}

// The names in dir, as UTF-8.
inline std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Utf8Path(dir))) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace(name.begin(), name.end());
    }
    return names;
}

inline bool EndsWithPackFailed(const std::string& report) {
    const std::string tail = "压包失败！\r\n";
    return report.size() >= tail.size() && report.substr(report.size() - tail.size()) == tail;
}

// A folder of three photos that pass, in a parent of its own, packed with stand-in tools.
class CheckAndPackTest : public ::testing::Test {
  protected:
    // Members initialise in declaration order, so Bench must stay first: Log and Parent use its
    // root, and Folder uses Parent. MakePhotos runs once all of them exist.
    CheckAndPackTest() : Log(Bench.Root() + "run.log") { MakePhotos(); }

    // Also installs both tools, so calling it again undoes a test's changes to them.
    void MakePhotos() {
        std::filesystem::create_directories(Utf8Path(Folder));
        const std::string photo = MakeJpeg({});
        for (const size_t size : {20000, 30000, 40000})
            WriteFile(Folder + "p" + std::to_string(size) + ".jpg", PadToSize(photo, size));
        Bench.Install("rar", {.ArchiveBytes = "NEW"});
        Bench.Install("unrar", {});
    }

    CheckAndPackResult Run(RunControl control = {}, unsigned workers = 0) {
        CheckAndPackRequest request;
        request.Folder = Folder;
        request.ProgramDir = Bench.ProgramDir();
        request.Control = std::move(control);
        request.CheckWorkers = workers;
        return CheckAndPack(request);
    }

    ToolBench Bench;
    RunLogCapture Log;
    ScopedEnv Env{ArchivePasswordVariable, CheckAndPackPassword};
    ScopedEnv NoOptIn{PasswordOnCommandLineVariable, std::nullopt};
    std::string Parent = Bench.Root() + "parent" + PathDelim;
    std::string Folder = Parent + "批次01" + PathDelim;
    std::string Archive = Parent + "批次01.uif";
};

}  // namespace qolt::test
