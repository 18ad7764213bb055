#pragma once

// A parent folder of exam sites with stand-in tools, for the batch's tests.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JpegFixtures.h"
#include "PackerFixtures.h"
#include "packer/ArchivePassword.h"
#include "run-front/BatchRun.h"
#include "run-model/MemoryReportView.h"
#include "run-model/WriteReport.h"

namespace qolt::test {

// The report goes into a view held in memory, so its text can be compared without a window.
inline std::string ReportOf(const CheckAndPackResult& result) {
    MemoryReportView view;
    WriteReport(result.Session, result.Outcome, view);
    return view.Text();
}

class BatchTest : public ::testing::Test {
  protected:
    // The members are initialised before this body runs, so Parent already holds its full path.
    BatchTest() { std::filesystem::create_directories(Utf8Path(Parent)); }

    std::string Site(const std::string& name) const { return Parent + name + PathDelim; }

    // count photos that pass (or warn, square ones), and failing ones (PNGs named .jpg).
    void MakeSite(const std::string& name, int good, int square = 0, int bad = 0) {
        const std::string dir = Site(name);
        std::filesystem::create_directories(Utf8Path(dir));
        const std::string photo = PadToSize(MakeJpeg({}), 20000);
        const std::string squarePhoto = PadToSize(MakeJpeg({.Width = 400, .Height = 400}), 20000);
        // Numbering starts at 0 for each kind, and the letter in front keeps them apart: two good
        // and one square give p0.jpg, p1.jpg and s0.jpg.
        for (int i = 0; i < good; ++i) WriteFile(dir + "p" + std::to_string(i) + ".jpg", photo);
        for (int i = 0; i < square; ++i)
            WriteFile(dir + "s" + std::to_string(i) + ".jpg", squarePhoto);
        for (int i = 0; i < bad; ++i) WriteFile(dir + "b" + std::to_string(i) + ".jpg", MakePng());
    }

    void InstallTools() {
        Bench.Install("rar", {.ArchiveBytes = "NEW"});
        Bench.Install("unrar", {});
    }

    BatchRequest Request(const std::vector<BatchSite>& sites) const {
        BatchRequest request;
        request.Sites = sites;
        request.ProgramDir = Bench.ProgramDir();
        return request;
    }

    // Stays the first member: Log and Parent are initialised from its root, in order of
    // declaration.
    ToolBench Bench;
    RunLogCapture Log{Bench.Root() + "run.log"};
    ScopedEnv Env{ArchivePasswordVariable, "k3j2c3o6f4l4e1q5m9x2al"};
    ScopedEnv NoOptIn{PasswordOnCommandLineVariable, std::nullopt};
    std::string Parent = Bench.Root() + "2026年秋季" + PathDelim;
};

}  // namespace qolt::test
