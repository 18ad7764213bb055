// Where 浏览 opens, from the folder chosen last.
#include "run-front/BrowseStart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "TempDir.h"
#include "platform/Path.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;

// The root of the file system that holds path: "/", or its drive on Windows.
std::string RootOf(std::string path) {
    // Climbs one folder a turn; an empty parent ends the loop and leaves the topmost path.
    for (std::string parent = ParentFolder(path); !parent.empty(); parent = ParentFolder(path))
        path = parent;
    return path;
}

// The start is the nearest existing folder above the last choice: b gives a, with or without a
// delimiter at its end, and a/gone/also-gone passes over the missing folder to a. A root has
// nothing above it and gives itself.
TEST(BrowseStart, ParentOrTheNearestFolderLeftAboveItOrHome) {
    test::TempDir places;
    fs::create_directories(places.File("a") / "b");
    const std::string home = places.Str() + "家";
    const std::string a = places.Str() + "a";
    const std::string b = a + PathDelim + "b";
    const std::string root = RootOf(places.Str());
    const struct Case {
        std::string Last, Start;
    } cases[] = {
        {"", home},
        {std::string("relative") + PathDelim + "path", home},
        {b, a},
        {b + PathDelim, a},
        {a + PathDelim + "gone" + PathDelim + "also-gone", a},
        {root, root},
        {root + "never-there" + PathDelim + "x", root},
    };
    for (const Case& c : cases) EXPECT_EQ(BrowseStartFolder(c.Last, home), c.Start) << c.Last;
}

// A predicate answers for the disk, so the climb can be tried with no folder left at all. The root
// is asked about like other folders, and home is the last resort.
TEST(BrowseStart, OnlyWhatStillExistsIsOffered) {
    // The temporary folder ends with this statement; only the path of its root is used.
    const std::string root = RootOf(test::TempDir().Str());
    const std::string last = root + "a" + PathDelim + "b";
    const auto none = [](const std::string&) { return false; };
    const auto onlyTheRoot = [&root](const std::string& path) { return path == root; };
    EXPECT_EQ(BrowseStartFolder(last, "家", none), "家");
    EXPECT_EQ(BrowseStartFolder(last, "家", onlyTheRoot), root);
    EXPECT_EQ(BrowseStartFolder(root, "家", none), "家") << "a root that is gone";
    EXPECT_EQ(BrowseStartFolder(root, "家", onlyTheRoot), root);
}

}  // namespace
}  // namespace qolt
