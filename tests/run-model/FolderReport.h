#pragma once

#include <string>
#include <vector>

#include "run-model/MemoryReportView.h"
#include "run-model/PackOutcome.h"

namespace qolt::test {

// The view's text with every coloured run between <red> and </red> or <blue>
// and </blue>, so that a whole report, colours included, reads as one string.
std::string MarkedText(const MemoryReportView& view);

struct FolderFile {
    std::string Name;
    std::string Bytes;
};

struct MarkedReport {
    std::string Marked;     // the report, its coloured runs marked
    std::string Selection;  // what the view selects at the end
};

// The report of a new folder holding files and a subfolder, after a scan of it.
MarkedReport ReportOfFolder(const std::vector<FolderFile>& files, const PackOutcome& outcome);

}  // namespace qolt::test
