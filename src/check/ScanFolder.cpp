#include "ScanFolder.h"

#include <algorithm>
#include <vector>

#include "EntryFacts.h"
#include "OrderedWork.h"
#include "PhotoChecks.h"
#include "ScanWorkers.h"
#include "platform/DirectoryListing.h"
#include "platform/Files.h"
#include "platform/NameOrder.h"
#include "platform/Path.h"

namespace qolt {

namespace {

// Files the capture software leaves beside the photos.
bool IsSkippedName(const std::string& name) {
    const std::string upper = AsciiUpper(name);
    return upper == "THUMBS.DB" || upper == "考生证件编号.JPG";
}

// A skipped name goes into the archive unread, so it must hold what its size
// says: a file claiming far more than it occupies on disk would swell the
// archive with zeros. The slack spares small files that sit inline in their
// inode and files that a file system compresses a little.
constexpr uint64_t SparseSlackBytes = uint64_t{1} << 20;

bool LooksSparse(const FileStatus& status) {
    return status.Size > 2 * status.AllocatedBytes + SparseSlackBytes;
}

// A hard link is refused like a symbolic one: its other name may be a file the
// operator could never have looked at.
bool PackableAsIs(const FileStatus& status) {
    return status.Kind == FileKind::Regular && status.LinkCount <= 1 && !LooksSparse(status);
}

// Enough results in hand that a slow file keeps no worker idle for long,
// few enough that memory does not grow with the folder.
constexpr size_t MinWindow = 64;
constexpr size_t WindowPerWorker = 64;

constexpr size_t NoLinkTarget = static_cast<size_t>(-1);

enum class Role : uint8_t {
    Refuse,           // a skipped name that is no plain file
    JudgeUnread,      // a wrong extension, or nothing regular to read
    Read,             // a regular file, opened without following links
    ReadThroughLink,  // a link that led to a regular file when listed
};

// One entry to classify, in listing order.
struct Item {
    size_t Entry;
    size_t LinkTarget;
    Role What;
    uint64_t Bytes;  // as listed, of a file to be read
};

class Scan {
  public:
    Scan(CheckSession& session, const ScanOptions& options, ScanResult& result)
        : Session(session), Options(options), Result(result) {}

    void Run() {
        if (!List()) return;
        Result.Listed = true;
        if (!LookAtEntries()) {
            Result.Cancelled = true;
            DropVanished();
            return;
        }
        Options.Control.Report(Progress);
        if (Options.Control.Cancelled() || !ClassifyItems()) Result.Cancelled = true;
        DropVanished();
    }

  private:
    std::vector<SnapshotEntry>& Entries() { return Result.Snapshot.Entries; }

    // Pool threads besides the calling thread, which reads as well.
    unsigned ThreadsFor(size_t jobs) const {
        if (Workers <= 1 || jobs <= 1) return 0;
        return static_cast<unsigned>(std::min<size_t>(Workers, jobs)) - 1;
    }

    static size_t WindowFor(unsigned threads, size_t jobs) {
        return std::max<size_t>(
            1, std::min(jobs, std::max(MinWindow, (threads + 1) * WindowPerWorker)));
    }

    bool List() {
        Dir = OpenDirectory(Result.Folder);
        if (!Dir.IsOpen()) return false;
        const auto self = StatusOf(Dir.Get());
        if (!self || self->Kind != FileKind::Directory) return false;
        Result.Snapshot.Folder = IdentityOf(*self, true);
        const bool complete = ForEachEntry(Dir.Get(), [&](const char* name, FileKind listed) {
            if (IsDotEntry(name)) return;
            Entries().push_back({name, {}});
            ListedKinds.push_back(listed);
        });
        if (!complete) {
            Entries().clear();
            return false;
        }
        SortByName();
        return true;
    }

    // Listing orders differ between file systems (ext4's hash, NTFS's names, a
    // FAT stick's slots); the report, its numbering and the snapshot follow the
    // names, as NTFS orders them, so that they are the same everywhere.
    void SortByName() {
        std::vector<std::u16string> keys;
        keys.reserve(Entries().size());
        for (const SnapshotEntry& entry : Entries()) keys.push_back(NameOrderKey(entry.Name));
        std::vector<size_t> order(Entries().size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (keys[a] != keys[b]) return keys[a] < keys[b];
            return Entries()[a].Name < Entries()[b].Name;
        });
        std::vector<SnapshotEntry> entries;
        std::vector<FileKind> kinds;
        entries.reserve(order.size());
        kinds.reserve(order.size());
        for (const size_t i : order) {
            entries.push_back(std::move(Entries()[i]));
            kinds.push_back(ListedKinds[i]);
        }
        Entries() = std::move(entries);
        ListedKinds = std::move(kinds);
    }

    // Learns what each entry is, builds the snapshot of the entries that are
    // not read, and decides in listing order which entries are classified.
    bool LookAtEntries() {
        const size_t count = Entries().size();
        const unsigned threads = ThreadsFor(count);
        std::vector<EntryFacts> facts(WindowFor(threads, count));
        Vanished.assign(count, false);
        const bool done = RunOrdered(
            count, threads, facts.size(),
            [&](size_t index, size_t slot) {
                facts[slot] = LookAtEntry(Dir.Get(), Entries()[index].Name);
            },
            [&](size_t index, size_t slot) {
                Plan(index, facts[slot]);
                return !Options.Control.Cancelled();
            });
        ListedKinds = {};
        return done;
    }

    void Plan(size_t index, const EntryFacts& facts) {
        SnapshotEntry& entry = Entries()[index];
        bool directory;
        size_t linkTarget = NoLinkTarget;
        if (!facts.Own) {
            // Gone since the listing; the listing's own word decides whether it was a folder.
            Vanished[index] = true;
            directory = ListedKinds[index] == FileKind::Directory;
        } else {
            entry.Identity = EntryIdentity(facts);
            directory = LeadsToDirectory(facts);
            if (facts.Target) {
                linkTarget = Result.Snapshot.LinkTargets.size();
                Result.Snapshot.LinkTargets.push_back(
                    {entry.Name,
                     IdentityOf(*facts.Target, facts.Target->Kind == FileKind::Directory)});
            }
        }
        if (directory) return;
        if (IsSkippedName(entry.Name)) {
            // Packed unchecked, so only a plain file; one that is gone is not packed either.
            if (facts.Own && !PackableAsIs(*facts.Own)) Add({index, linkTarget, Role::Refuse, 0});
            return;
        }
        const auto& end = EndOf(facts);
        if (!HasPhotoExtension(entry.Name) || !end || end->Kind != FileKind::Regular) {
            Add({index, linkTarget, Role::JudgeUnread, 0});
            return;
        }
        const bool link = facts.Own->Kind == FileKind::SymbolicLink;
        Add({index, linkTarget, link ? Role::ReadThroughLink : Role::Read, end->Size});
    }

    void Add(const Item& item) {
        Items.push_back(item);
        ++Progress.FilesTotal;
        Progress.BytesTotal += item.Bytes;
    }

    bool ClassifyItems() {
        const unsigned threads = ThreadsFor(Items.size());
        Result.Workers = threads + 1;
        std::vector<PhotoReading> readings(WindowFor(threads, Items.size()));
        std::string path;
        return RunOrdered(
            Items.size(), threads, readings.size(),
            [&](size_t index, size_t slot) {
                const Item& item = Items[index];
                readings[slot] = {};
                if (item.What == Role::Read || item.What == Role::ReadThroughLink)
                    readings[slot] =
                        ReadPhotoAt(Dir.Get(), Entries()[item.Entry].Name,
                                    item.What == Role::ReadThroughLink, Options.BeforeRead);
            },
            [&](size_t index, size_t slot) {
                Apply(Items[index], readings[slot], path);
                ++Progress.FilesDone;
                Progress.BytesDone += Items[index].Bytes;
                Options.Control.Report(Progress);
                return !Options.Control.Cancelled();
            });
    }

    void Apply(const Item& item, const PhotoReading& reading, std::string& path) {
        SnapshotEntry& entry = Entries()[item.Entry];
        path.assign(Result.Folder).append(entry.Name);
        if (item.What == Role::Refuse) {
            ClassifyUnrecognised(Session, path);
            return;
        }
        ClassifyPhoto(Session, path, reading);
        if (!reading.Opened) return;
        // What was judged is what the pack step must find again.
        const FileIdentity seen = IdentityOf(reading.Status, false);
        if (item.What == Role::ReadThroughLink) {
            Result.Snapshot.LinkTargets[item.LinkTarget].Identity = seen;
        } else {
            entry.Identity = seen;
        }
    }

    void DropVanished() {
        auto& entries = Entries();
        size_t kept = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i < Vanished.size() && Vanished[i]) continue;
            if (kept != i) entries[kept] = std::move(entries[i]);
            ++kept;
        }
        entries.resize(kept);
    }

    CheckSession& Session;
    const ScanOptions& Options;
    ScanResult& Result;
    const unsigned Workers = ScanWorkerCount(Options.Workers);
    OwnedFd Dir;
    std::vector<FileKind> ListedKinds;
    std::vector<bool> Vanished;
    std::vector<Item> Items;
    RunProgress Progress;
};

}  // namespace

ScanResult ScanFolder(CheckSession& session, std::string_view folder, const ScanOptions& options) {
    ScanResult result;
    result.Folder = WithTrailingSlash(folder);
    Scan(session, options, result).Run();
    return result;
}

std::string ScanFolder(CheckSession& session, std::string_view folder) {
    return ScanFolder(session, folder, ScanOptions{}).Folder;
}

}  // namespace qolt
