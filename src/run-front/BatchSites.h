#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qolt {

// One exam site of a batch: a photo folder of its own.
struct BatchSite {
    std::string Name;         // the folder's own name, as the file system gives it
    std::string Folder;       // its path, ending with the delimiter
    uint64_t PhotoBytes = 0;  // of its photo files when found, for the time left
};

// The sites of parent in name order: every folder directly in it except hidden
// ones and what a fix leaves beside a site (<site>_修正, _修正2 ..., and the original
// kept as <site>_原始), which are no sites of their own. None when parent holds a photo of its own
// or when no site holds a photo: then parent is one folder as any other.
[[nodiscard]] std::vector<BatchSite> FindSites(const std::string& parent);

// Several folders chosen at once (a drop), each one site, in name order;
// duplicates once. Paths that are not folders are left out.
[[nodiscard]] std::vector<BatchSite> SitesOf(const std::vector<std::string>& folders);

// The question before a batch, for count sites.
[[nodiscard]] std::string BatchQuestionText(size_t count);

}  // namespace qolt
