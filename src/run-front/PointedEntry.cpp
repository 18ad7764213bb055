/*
 * Keeps the pointed entry as an index into the current report and numbers each photo reading from
 * one counter, so a result that arrives late can be told from the current one.
 */
#include "PointedEntry.h"

#include <utility>

#include "platform/Path.h"

namespace qolt {

void PointedEntry::Take(std::string folder, std::vector<ReportEntry> entries) {
    Drop();
    if (!folder.empty() && folder.back() != PathDelim && folder.back() != '/') folder += PathDelim;
    Folder = std::move(folder);
    Entries = std::move(entries);
}

void PointedEntry::Forget() {
    Drop();
    Folder.clear();
    Entries.clear();
}

void PointedEntry::Drop() {
    // Readings already handed out carry a lower number, so Shows refuses them even if an entry is
    // pointed at again before they finish.
    ++Request;
    Current = -1;
}

int PointedEntry::IndexAt(size_t offset) const {
    // The subtraction below needs a pointer into Entries itself.
    const ReportEntry* entry = EntryAt(Entries, offset);
    return entry ? static_cast<int>(entry - Entries.data()) : -1;
}

const ReportEntry* PointedEntry::Pointed() const {
    return Current < 0 ? nullptr : &Entries[static_cast<size_t>(Current)];
}

std::optional<PointedEntry::Reading> PointedEntry::Read() {
    if (Current < 0) return std::nullopt;
    const std::string& name = Entries[static_cast<size_t>(Current)].Entry.Name;
    return Reading{++Request, Folder, name};
}

bool PointedEntry::Shows(unsigned request) const {
    return request == Request && Current >= 0;
}

}  // namespace qolt
