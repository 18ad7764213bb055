/*
 * Turns a list of files into the report that a scan of them gives, as one string with its colours
 * marked. ReportOfFolder writes the files to a temporary folder, scans it into a session, renders
 * that with the given outcome into a memory view and has MarkedText read the view back.
 */
#include "FolderReport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "check/ScanFolder.h"
#include "run-model/WriteReport.h"

namespace qolt::test {
namespace {

const char* ColourName(const Rgb& colour) {
    if (colour == ReportRed) return "red";
    if (colour == ReportBlue) return "blue";
    return "other";
}

}  // namespace

std::string MarkedText(const MemoryReportView& view) {
    const std::string text = view.Text();
    std::string marked;
    for (size_t i = 0; i < text.size();) {
        const std::optional<Rgb> colour = view.ColourAt(i);
        // Extends the run while the colour stays the same, no colour included; red, blue and red
        // side by side give three marked runs.
        size_t end = i + 1;
        while (end < text.size() && view.ColourAt(end) == colour) ++end;
        if (colour) marked += std::string("<") + ColourName(*colour) + ">";
        marked.append(text, i, end - i);
        if (colour) marked += std::string("</") + ColourName(*colour) + ">";
        i = end;
    }
    return marked;
}

MarkedReport ReportOfFolder(const std::vector<FolderFile>& files, const PackOutcome& outcome) {
    const TempDir dir;
    for (const FolderFile& file : files) WriteFile(dir.File(file.Name), file.Bytes);
    // A directory with a photo's name: the expected reports list and count files only.
    std::filesystem::create_directory(dir.File("sub.jpg"));
    CheckSession session;
    const ScanResult scan = ScanFolder(session, dir.Str(), ScanOptions{});
    EXPECT_TRUE(scan.Listed);
    MemoryReportView view;
    WriteReport(session, outcome, view);
    return {MarkedText(view), view.Text().substr(view.SelectionStart(), view.SelectionLength())};
}

}  // namespace qolt::test
