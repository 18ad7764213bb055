#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run-model/ReportEntries.h"

namespace qolt {

// Which report entry a window's photo is for, as the pointer rests on entries,
// clicks one or leaves. The window keeps its timer, its popup and its reading
// threads; of the photos being read, only the newest request's may be shown.
class PointedEntry {
  public:
    // The view shows a report whose entries name photos of folder.
    void Take(std::string folder, std::vector<ReportEntry> entries);
    // The view no longer shows that report.
    void Forget();
    // Nothing is pointed at any more; a photo still being read is not to be shown.
    void Drop();

    // The entry that holds the view text's byte at offset, -1 when none.
    [[nodiscard]] int IndexAt(size_t offset) const;
    bool HasEntries() const { return !Entries.empty(); }
    const ReportEntry& Entry(int index) const { return Entries[static_cast<size_t>(index)]; }
    // The entry pointed at, -1 when none.
    int Index() const { return Current; }
    const ReportEntry* Pointed() const;
    void PointAt(int index) { Current = index; }

    // A new reading of the pointed entry's photo; none when nothing is pointed at.
    struct Reading {
        unsigned Request = 0;
        std::string Folder;  // ending with a delimiter
        std::string Name;
    };
    [[nodiscard]] std::optional<Reading> Read();
    // Whether the photo of request may still be shown: no newer request and
    // nothing dropped since.
    [[nodiscard]] bool Shows(unsigned request) const;

  private:
    std::string Folder;  // ending with a delimiter
    std::vector<ReportEntry> Entries;
    int Current = -1;
    unsigned Request = 0;
};

}  // namespace qolt
