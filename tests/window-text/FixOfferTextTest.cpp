/*
 * Checks that the offer text names failed files before files with a wrong ratio, leaves out a
 * count that is zero, and ends with the same question in each case.
 */
#include <gtest/gtest.h>

#include "window-text/FixOfferText.h"

namespace qolt {
namespace {

TEST(FixOfferText, NamesWhatTheCheckFoundThenAsks) {
    const std::string question =
        "。要修正照片吗？\n\n修正后的照片另存到所选文件夹旁的新文件夹，原来的照片不会改动。";
    const struct {
        int Fails, Warnings;
        std::string Found;
    } cases[] = {
        {1, 0, "有 1 个文件未通过检查"},
        {0, 2, "有 2 个文件比例不符"},
        {3, 1, "有 3 个文件未通过检查，有 1 个文件比例不符"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FixOfferText(c.Fails, c.Warnings), c.Found + question)
            << c.Fails << " " << c.Warnings;
}

}  // namespace
}  // namespace qolt
