// Which entry's photo a window may show, as the pointer moves over the report.
#include "run-front/PointedEntry.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Path.h"

namespace qolt {
namespace {

// The first entry's text starts at offset 10 and the second's at 40, which is why the test below
// finds nothing at 9, entry 0 at 10 and entry 1 at 45.
std::vector<ReportEntry> TwoEntries() {
    const CheckEntry wrongType{"张三.png", CheckVerdict::Failed, CheckReason::WrongType, {}, 0, 0};
    const CheckEntry offProportion{
        "李四.jpg", CheckVerdict::Warned, CheckReason::OffProportion, 40000, 390, 600};
    return {{wrongType, 1, 10, 20}, {offProportion, 1, 40, 25}};
}

TEST(PointedEntry, FindsTheEntryUnderAnOffsetAndReadsItsPhotoFromTheFolder) {
    PointedEntry pointing;
    const std::string folder = std::string("照片") + PathDelim + "第一批";
    pointing.Take(folder, TwoEntries());
    EXPECT_EQ(pointing.IndexAt(9), -1);
    EXPECT_EQ(pointing.IndexAt(10), 0);
    EXPECT_EQ(pointing.IndexAt(45), 1);
    // Looking up an offset does not point at it; the index stays -1 until PointAt.
    EXPECT_EQ(pointing.Index(), -1);
    EXPECT_FALSE(pointing.Read()) << "nothing pointed at";
    pointing.PointAt(1);
    ASSERT_NE(pointing.Pointed(), nullptr);
    EXPECT_EQ(pointing.Pointed()->Entry.Name, "李四.jpg");
    const std::optional<PointedEntry::Reading> reading = pointing.Read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->Folder, folder + PathDelim) << "one delimiter before the name";
    EXPECT_EQ(reading->Name, "李四.jpg");
    EXPECT_TRUE(pointing.Shows(reading->Request));
    // A folder that already ends with its delimiter keeps it as it is.
    pointing.Take(folder + PathDelim, TwoEntries());
    pointing.PointAt(0);
    EXPECT_EQ(pointing.Read()->Folder, folder + PathDelim);
}

// The request number ties a finished reading to the pointing that asked for it. Each Read hands
// out a new number and Shows accepts the latest alone; Drop, or Take with another report, turns
// down the numbers given before. A photo that was slow to read thus cannot appear for an entry the
// pointer has left.
TEST(PointedEntry, OnlyTheNewestReadingIsShownAndNoneOnceDropped) {
    PointedEntry pointing;
    pointing.Take("/照片/", TwoEntries());
    pointing.PointAt(0);
    const unsigned first = pointing.Read()->Request;
    const unsigned second = pointing.Read()->Request;
    EXPECT_FALSE(pointing.Shows(first)) << "a newer request came since";
    EXPECT_TRUE(pointing.Shows(second));
    pointing.Drop();
    EXPECT_FALSE(pointing.Shows(second)) << "the pointer has left";
    EXPECT_EQ(pointing.Pointed(), nullptr);
    // Drop keeps the entries, so pointing can resume without another Take.
    pointing.PointAt(1);
    const unsigned third = pointing.Read()->Request;
    pointing.Take("/照片/第二批/", TwoEntries());
    EXPECT_FALSE(pointing.Shows(third)) << "another report is shown";
    // Forget drops the entries as well, so offset 10, which found one in the first test, finds
    // none.
    pointing.Forget();
    EXPECT_FALSE(pointing.HasEntries());
    EXPECT_EQ(pointing.IndexAt(10), -1);
}

}  // namespace
}  // namespace qolt
