// The check-and-pack run's cases that need POSIX: sh stand-ins whose own children
// must end too, seen through /proc.
#include <unistd.h>

#include <gtest/gtest.h>

#include "CheckAndPackFixture.h"
#include "packer/PackReasons.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;
using test::CheckAndPackTest;
using test::EndsWithPackFailed;
using test::Names;
using test::ReadFile;
using test::Report;
using test::StandIn;
using test::WriteFile;

struct CancelCase {
    std::string Name;
    RunPhase Phase;  // the cancel comes once this phase has moved on
    std::string Reason;
};

TEST_F(CheckAndPackTest, CancelAtEachPhaseLeavesNoChildNoNewFileAndTheEarlierArchive) {
    alarm(120);
    const std::string forever = "while :; do sleep 0.05; done";
    const std::vector<CancelCase> cases = {
        {"while checking", RunPhase::Checking,
         "已取消：检查未完成，程序未对所选照片文件夹进行压包。"},
        {"while packing", RunPhase::Packing, CancelledReason(false)},
        {"while testing", RunPhase::Testing, CancelledReason(true)},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::Subreaper subreaper;
        WriteFile(Archive, "OLD");
        fs::remove(Bench.Root() + "rar.calls");
        Bench.Install("rar", c.Phase == RunPhase::Packing ? StandIn{0, "\b\b\b\b 10%", forever}
                                                          : StandIn{0, "", "printf NEW > \"$6\""});
        Bench.Install("unrar", c.Phase == RunPhase::Testing ? StandIn{0, "\b\b\b\b 10%", forever}
                                                            : StandIn{});
        CancelFlag cancel;
        RunControl control;
        control.Cancel = &cancel;
        control.Progress = [&](const RunProgress& p) {
            if (p.Phase == c.Phase && (p.FilesDone > 0 || p.BytesDone > 0)) cancel.Request();
        };
        const CheckAndPackResult result = Run(control);
        EXPECT_TRUE(result.Cancelled);
        EXPECT_EQ(result.Outcome.Result, PackResult::Failed);
        EXPECT_EQ(result.Outcome.Reason, c.Reason);
        EXPECT_EQ(test::LiveDescendants().size(), 0u);
        EXPECT_EQ(ReadFile(Archive), "OLD");
        EXPECT_EQ(Names(Parent), (std::set<std::string>{"批次01", "批次01.uif"}));
        if (c.Phase == RunPhase::Checking) {
            EXPECT_EQ(Bench.Calls("rar"), std::nullopt);
            EXPECT_LT(result.Session.PassCount, 3);
        }
        EXPECT_TRUE(EndsWithPackFailed(Report(result))) << Report(result);
    }
    alarm(0);
}

TEST_F(CheckAndPackTest, ArchiverWithoutExecutePermissionIsNamed) {
    fs::permissions(Bench.ToolPath("rar"), fs::perms::owner_read);
    const CheckAndPackResult result = Run();
    EXPECT_EQ(result.Outcome.Result, PackResult::Failed);
    EXPECT_EQ(result.Outcome.Reason,
              "压包程序不能运行（不是可执行文件）：" + Bench.ToolPath("rar"));
    EXPECT_TRUE(EndsWithPackFailed(Report(result)));
}

}  // namespace
}  // namespace qolt
