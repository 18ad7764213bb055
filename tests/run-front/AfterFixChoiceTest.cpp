// After a fix's summary: told when nothing was corrected, else the offer to put
// the corrected photos in the original's place, then to check them as they are.
#include "run-front/AfterFixChoice.h"

#include <gtest/gtest.h>

#include "platform/Path.h"

#include <string>
#include <string_view>
#include <vector>

namespace qolt {
namespace {

// A path of this platform from "/"-separated parts.
std::string Native(std::string path) {
    for (char& c : path)
        if (c == '/') c = PathDelim;
    return path;
}

// Each name as a window shows it, marked so that a name that skipped it shows.
std::string Marked(std::string_view name) {
    return "«" + std::string(name) + "»";
}

TEST(AfterFixChoice, TheAnswersChooseWhatFollowsTheSummary) {
    using Step = AfterFixChoice::Step;
    struct Case {
        const char* Name;
        bool Corrected;
        std::vector<bool> Answers;
        Step Next;
        size_t Asked;
    };
    const std::vector<Case> cases = {
        {"nothing corrected: only told", false, {}, Step::Nothing, 0},
        {"yes to putting them in place", true, {true}, Step::PutInPlace, 1},
        {"no, then yes to checking them as they are", true, {false, true}, Step::CheckCorrected, 2},
        {"no to both", true, {false, false}, Step::Nothing, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FixResult result;
        result.Folder = Native("/考点/第一批/");
        result.Listed = true;
        if (c.Corrected) result.OutputFolder = Native("/考点/第一批_修正");
        std::vector<std::string> asked, told;
        size_t answer = 0;
        const AfterFixChoice choice = ChooseAfterFix(
            result, Marked,
            [&](const std::string& text) {
                asked.push_back(text);
                return answer < c.Answers.size() && c.Answers[answer++];
            },
            [&](const std::string& text) { told.push_back(text); });
        EXPECT_EQ(choice.Next, c.Next);
        ASSERT_EQ(asked.size(), c.Asked);
        EXPECT_EQ(told.size(), c.Corrected ? 0u : 1u);
        const std::string summary = FixSummaryText(result, Marked);
        const std::string shown = summary.substr(0, summary.find_last_not_of('\n') + 1);
        if (!c.Corrected) {
            EXPECT_EQ(told[0], shown);
            continue;
        }
        EXPECT_EQ(choice.Folder, Native("/考点/第一批"));
        EXPECT_EQ(choice.Corrected, Native("/考点/第一批_修正"));
        EXPECT_EQ(asked[0], shown +
                                "\n\n要用修正后的照片替换原来的照片文件夹吗？原来的文件夹改名为"
                                "“«第一批_原始»”保留，不会删除；修正后的照片放到“«第一批»”，"
                                "然后检查并压包，生成“«第一批».uif”。");
        if (asked.size() > 1) {
            EXPECT_EQ(asked[1], shown + "\n\n要现在检查并压包修正后的照片文件夹吗？");
        }
    }
}

}  // namespace
}  // namespace qolt
