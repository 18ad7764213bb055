/*
 * Turns a parent folder, or several chosen folders, into the sorted list of sites for a batch.
 * Both ways use Look, which reads one level of a folder and adds up the sizes of its photos.
 * FindSites filters the subfolders by name and may reject the parent as a whole, whereas SitesOf
 * takes each existing folder as it was chosen.
 */
#include "BatchSites.h"

#include <algorithm>

#include "check/PhotoChecks.h"
#include "platform/DirectoryListing.h"
#include "platform/NameOrder.h"
#include "platform/Path.h"
#include "platform/PathStatus.h"

namespace qolt {

namespace {

struct FolderContent {
    bool HasPhoto = false;
    uint64_t PhotoBytes = 0;
    std::vector<std::string> Subfolders;
};

// Goes no deeper than one level. The folder must end with the delimiter, because entry names are
// appended to it directly.
FolderContent Look(const std::string& folder) {
    FolderContent content;
    DirectoryListing listing(folder);
    DirectoryEntry entry;
    while (listing.Next(entry)) {
        if (IsDotEntry(entry.Name)) continue;
        if (entry.IsDirectory) {
            content.Subfolders.push_back(entry.Name);
        } else if (HasPhotoExtension(entry.Name)) {
            content.HasPhoto = true;
            // A photo whose status cannot be read still sets HasPhoto and merely adds no bytes.
            if (const auto status = StatusOfPath(folder + entry.Name, true))
                content.PhotoBytes += status->Size;
        }
    }
    return content;
}

// A fix writes <site>_修正, then _修正2, _修正3 ... beside the site; putting the
// corrected photos in place keeps the original as <site>_原始.
bool IsCorrectedCopy(const std::string& name) {
    // Digits are dropped from the end only for _修正. For "A_修正12" end stops after 正 and the suffix
    // matches; "A_原始2" is no copy, since _原始 is compared at the full length.
    size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
    const auto endsWith = [&](const std::string& suffix, size_t at) {
        // Strictly greater, so a folder named just "_修正" has no site name before the suffix and
        // stays a site.
        return at > suffix.size() && name.compare(at - suffix.size(), suffix.size(), suffix) == 0;
    };
    return endsWith("_修正", end) || endsWith("_原始", name.size());
}

void SortByName(std::vector<BatchSite>& sites) {
    std::sort(sites.begin(), sites.end(),
              [](const BatchSite& a, const BatchSite& b) { return ListsBefore(a.Name, b.Name); });
}

}  // namespace

std::vector<BatchSite> FindSites(const std::string& parent) {
    const std::string dir = WithTrailingSlash(parent);
    const FolderContent content = Look(dir);
    if (content.HasPhoto) return {};
    std::vector<BatchSite> sites;
    bool anyPhoto = false;
    for (const std::string& name : content.Subfolders) {
        if (name.front() == '.' || IsCorrectedCopy(name)) continue;
        BatchSite site{name, dir + name + PathDelim, 0};
        const FolderContent inside = Look(site.Folder);
        // One site with a photo is enough; sites without any stay in the list and are run as well.
        anyPhoto = anyPhoto || inside.HasPhoto;
        site.PhotoBytes = inside.PhotoBytes;
        sites.push_back(std::move(site));
    }
    if (!anyPhoto) return {};
    SortByName(sites);
    return sites;
}

std::vector<BatchSite> SitesOf(const std::vector<std::string>& folders) {
    std::vector<BatchSite> sites;
    for (const std::string& folder : folders) {
        const auto status = StatusOfPath(WithoutTrailingSlashes(folder), true);
        if (!status || status->Kind != FileKind::Directory) continue;
        BatchSite site;
        site.Folder = WithTrailingSlash(folder);
        site.Name = ExtractFileName(WithoutTrailingSlashes(folder));
        site.PhotoBytes = Look(site.Folder).PhotoBytes;
        // Compared as text once the delimiter is in place, so the same folder given with and
        // without it is listed once.
        const bool seen = std::any_of(sites.begin(), sites.end(), [&](const BatchSite& other) {
            return other.Folder == site.Folder;
        });
        if (!seen) sites.push_back(std::move(site));
    }
    SortByName(sites);
    return sites;
}

std::string BatchQuestionText(size_t count) {
    return "这个文件夹下有 " + std::to_string(count) + " 个考点文件夹。要逐个检查并压包吗？";
}

}  // namespace qolt
