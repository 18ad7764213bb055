#include <gtest/gtest.h>

#include <string>

namespace {

// Tests shared with the Linux build that pin POSIX behaviour; their Windows
// counterparts are the *WinTest.cpp beside them.
const char* const kPosixOnly[] = {
    "Path.SplitsAndDelimiters",                       // "/" paths; see WindowsPath.*
    "Path.RootIsAPathOfDelimitersOnly",               // "/" paths; see WindowsPath.*
    "RotatedLogName.DropsOnlyTheFileNamesExtension",  // "/" paths; see WindowsLog.*
    // A pseudo terminal, a '"' in a folder's name, "/" as the root; see the cli's *-win.sh tests.
    "CliTest.OnATerminalColoursAndAStatusLineClearedBeforeTheReport",
    "CliTest.RelativeFoldersAreTakenFromTheWorkingDirectory", "CliTest.RootFolderIsRefused",
    "CliTest.AReportThatCannotBeWrittenIsNoSuccess",
    "*/CliHostileNames.StatusLineOnATerminal/*",  // a pseudo terminal
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::string filter = GTEST_FLAG_GET(filter);
    bool negative = filter.find('-') != std::string::npos;
    for (const char* name : kPosixOnly) {
        filter += negative ? ":" : "-";
        filter += name;
        negative = true;
    }
    GTEST_FLAG_SET(filter, filter);
    return RUN_ALL_TESTS();
}
