// Which file a report entry's photo is read from.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "app/ShownPhotoFile.h"

namespace qolt {
namespace {

// The entry holds the name as listed: names the report shows alike
// (each bad byte as U+FFFD) still lead to their own file.
TEST(ShownPhotoFile, FindsTheVeryFileTheEntryNamesEvenWithBadBytes) {
    const test::TempDir dir;
    const std::string folder = dir.Str();
    test::WriteFile(dir.Path() / "张三.jpg", "x");
    test::WriteFile(dir.Path() / "bad\xff.jpg", "x");
    test::WriteFile(dir.Path() / "two\xfe.jpg", "x");
    test::WriteFile(dir.Path() / "two\xfd.jpg", "x");
    struct Case {
        std::string Name, Path;
        bool Problem;
    };
    for (const Case& c : std::vector<Case>{
             {"张三.jpg", folder + "张三.jpg", false},
             {"bad\xff.jpg", folder + "bad\xff.jpg", false},
             {"two\xfe.jpg", folder + "two\xfe.jpg", false},
             {"two\xfd.jpg", folder + "two\xfd.jpg", false},
             {"bad\xEF\xBF\xBD.jpg", "", true},  // how the report shows it, no file's name
             {"gone.jpg", "", true},
         }) {
        const ShownPhotoFile found = FindShownPhotoFile(folder, c.Name);
        EXPECT_EQ(found.Path, c.Path) << c.Name;
        EXPECT_EQ(!found.Problem.empty(), c.Problem) << c.Name;
    }
}

}  // namespace
}  // namespace qolt
