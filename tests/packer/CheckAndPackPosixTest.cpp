// The check-and-pack run's cases that need POSIX: the execute permission bit.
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

TEST_F(CheckAndPackTest, ArchiverWithoutExecutePermissionIsNamed) {
    // Replaces all permission bits with owner read. The archiver still exists, so the expected
    // reason is that it cannot be run, not that it cannot be found.
    fs::permissions(Bench.ToolPath("rar"), fs::perms::owner_read);
    const CheckAndPackResult result = Run();
    EXPECT_EQ(result.Outcome.Result, PackResult::Failed);
    EXPECT_EQ(result.Outcome.Reason,
              "压包程序不能运行（不是可执行文件）：" + Bench.ToolPath("rar"));
    EXPECT_TRUE(EndsWithPackFailed(Report(result)));
}

}  // namespace
}  // namespace qolt
