#include "ScanFolder.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

#include "EarlyReads.h"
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

// Enough results in hand that a slow file, or a thread that another process
// keeps off its core for a few milliseconds, keeps no worker idle for long;
// a result is some hundred bytes, never a photo's, so memory stays flat
// however large the folder.
constexpr size_t MinWindow = 64;
constexpr size_t WindowPerWorker = 512;

constexpr size_t NoLinkTarget = static_cast<size_t>(-1);

constexpr size_t MinLooksForThreads = 256;

enum class Role : uint8_t {
    Refuse,           // a skipped name that is no plain file
    JudgeUnread,      // a wrong extension, or nothing regular to read
    Read,             // a regular file, opened without following links
    ReadThroughLink,  // a link that led to a regular file when listed
    Digest,           // a skipped name packed unchecked: only its bytes are summed
    // A photo the listing called a regular file: opened and read without a
    // look at it first, since the open's own status tells all a look would.
    // Looked at only when that open fails, and then classified as any entry is.
    Open,
};

// One entry to classify, in listing order.
struct Item {
    size_t Entry;
    size_t LinkTarget;
    Role What;
    uint64_t Bytes;  // as looked at, of a file to be read; an opened one's from its open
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
        Options.Control.Report(WithSizesSoFar());
        if (Options.Control.Cancelled() || !ClassifyItems()) Result.Cancelled = true;
        DropVanished();
    }

  private:
    std::vector<SnapshotEntry>& Entries() { return Result.Snapshot.Entries; }
    const std::vector<SnapshotEntry>& Entries() const { return Result.Snapshot.Entries; }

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
        // The names end to end first, then the entries sized once: a vector
        // of entries grown by doubling would hold a third more than it needs,
        // and a copy of itself while it grows.
        std::string names;
        std::vector<size_t> nameEnds;
        // The calling thread lists and sorts while the others read.
        EarlyReads early(Dir.Get(), Workers - 1, Workers * WindowPerWorker, Options.BeforeRead,
                         Options.Control.Cancel);
        const bool complete = ForEachEntry(Dir.Get(), [&](const char* name, FileKind listed) {
            if (IsDotEntry(name)) return;
            if (OpensAtOnce(name, listed)) early.Offer(nameEnds.size(), name);
            names += name;
            nameEnds.push_back(names.size());
            ListedKinds.push_back(listed);
        });
        if (!complete) return false;
        early.ListingDone();
        Entries().reserve(nameEnds.size());
        for (size_t i = 0, begin = 0; i < nameEnds.size(); begin = nameEnds[i++])
            Entries().push_back({names.substr(begin, nameEnds[i] - begin), {}});
        SortByName(early);
        return true;
    }

    // Listing orders differ between file systems (ext4's hash, NTFS's names, a
    // FAT stick's slots); the report, its numbering and the snapshot follow the
    // names, as NTFS orders them, so that they are the same everywhere.
    void SortByName(EarlyReads& early) {
        // The keys end to end in one block: a string each would cost as much
        // again as the entries themselves.
        size_t nameBytes = 0;
        for (const SnapshotEntry& entry : Entries()) nameBytes += entry.Name.size();
        std::u16string keys;
        keys.reserve(nameBytes);  // a UTF-8 byte never makes more than one UTF-16 unit
        std::vector<size_t> keyEnds;
        keyEnds.reserve(Entries().size());
        for (const SnapshotEntry& entry : Entries()) {
            AppendNameOrderKey(keys, entry.Name);
            keyEnds.push_back(keys.size());
        }
        // Each key beside its entry's place, so that a comparison reads one
        // element and the two keys' units, not three arrays.
        struct Keyed {
            std::u16string_view Key;
            size_t Entry;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(Entries().size());
        for (size_t i = 0, begin = 0; i < keyEnds.size(); begin = keyEnds[i++])
            keyed.push_back({std::u16string_view(keys).substr(begin, keyEnds[i] - begin), i});
        keyEnds = {};
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            if (a.Key != b.Key) return a.Key < b.Key;
            return Entries()[a.Entry].Name < Entries()[b.Entry].Name;
        });
        std::vector<size_t> order(keyed.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = keyed[i].Entry;
        keyed = {};
        KeepEarlyReadings(early.Finish(), order);
        PermuteInPlace(order);
    }

    // Keeps the photos read while the folder was listed and sorted, in name
    // order, each under its entry's place in it (order[k] is the listed place
    // of entry k), and counts the sizes their opens saw.
    void KeepEarlyReadings(std::vector<EarlyReading> readings, const std::vector<size_t>& order) {
        if (readings.empty()) return;
        // Readings come in listing order: a reading's place in them, by listed place.
        constexpr size_t NotRead = static_cast<size_t>(-1);
        std::vector<size_t> readingAt(order.size(), NotRead);
        for (size_t r = 0; r < readings.size(); ++r) readingAt[readings[r].Place] = r;
        std::vector<EarlyReading> byName;
        byName.reserve(readings.size());
        ReadEarly.assign(order.size(), false);
        for (size_t k = 0; k < order.size(); ++k) {
            const size_t r = readingAt[order[k]];
            if (r == NotRead) continue;
            byName.push_back({k, std::move(readings[r].Reading)});
            ReadEarly[k] = true;
        }
        readings = std::move(byName);
        for (const EarlyReading& reading : readings) {
            if (!reading.Reading.Opened) continue;
            OpenedBytes += reading.Reading.Status.Size;
            ++OpenedFiles;
        }
        EarlyReadings = std::move(readings);
    }

    // Moves the entry at order[k] to k, one cycle of the permutation at a
    // time, without a second copy of the entries.
    void PermuteInPlace(std::vector<size_t>& order) {
        auto& entries = Entries();
        for (size_t start = 0; start < order.size(); ++start) {
            if (order[start] == start) continue;
            SnapshotEntry entry = std::move(entries[start]);
            const FileKind kind = ListedKinds[start];
            size_t at = start;
            while (order[at] != start) {
                const size_t from = order[at];
                entries[at] = std::move(entries[from]);
                ListedKinds[at] = ListedKinds[from];
                order[at] = at;
                at = from;
            }
            entries[at] = std::move(entry);
            ListedKinds[at] = kind;
            order[at] = at;
        }
    }

    // A photo listed as a regular file needs no look before its open.
    static bool OpensAtOnce(const std::string& name, FileKind listed) {
        return listed == FileKind::Regular && HasPhotoExtension(name) && !IsSkippedName(name);
    }
    bool OpensAtOnce(size_t index) const {
        return OpensAtOnce(Entries()[index].Name, ListedKinds[index]);
    }

    // Learns what each entry the listing does not tell enough of is (a
    // folder, a link, a skipped name, anything that is no photo), builds the
    // snapshot of the entries that are not read, and decides in listing order
    // which entries are classified. The photos themselves are only counted.
    bool LookAtEntries() {
        const size_t count = Entries().size();
        Vanished.assign(count, false);
        std::vector<size_t> looked;
        for (size_t i = 0; i < count; ++i)
            if (!OpensAtOnce(i)) looked.push_back(i);
        // Sized once: growing by doubling would hold two copies at its peak.
        Items.reserve(count);
        size_t planned = 0;
        const auto openUpTo = [&](size_t end) {
            for (; planned < end; ++planned) {
                Add({planned, NoLinkTarget, Role::Open, 0});
                ++UnsizedOpens;
            }
        };
        // A few looks take less time than threads take to start.
        const unsigned threads = looked.size() < MinLooksForThreads ? 0 : ThreadsFor(looked.size());
        std::vector<EntryFacts> facts(WindowFor(threads, looked.size()));
        const bool done = RunOrdered(
            looked.size(), threads, facts.size(),
            [&](size_t k, size_t slot) {
                facts[slot] = LookAtEntry(Dir.Get(), Entries()[looked[k]].Name);
            },
            [&](size_t k, size_t slot) {
                openUpTo(looked[k]);
                if (const auto item = Planned(looked[k], facts[slot])) Plan(*item);
                planned = looked[k] + 1;
                return !Options.Control.Cancelled();
            });
        if (done) openUpTo(count);
        return done;
    }

    // What is done with the entry at index, from a look at it; none for a
    // folder or a link to one, which is not classified. Keeps in the snapshot
    // what the look saw.
    std::optional<Item> Planned(size_t index, const EntryFacts& facts) {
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
        if (directory) return std::nullopt;
        if (IsSkippedName(entry.Name)) {
            // Packed unchecked, so only a plain file; one that is gone is not packed either.
            if (!facts.Own) return std::nullopt;
            return Item{index, linkTarget, PackableAsIs(*facts.Own) ? Role::Digest : Role::Refuse,
                        0};
        }
        const auto& end = EndOf(facts);
        if (!HasPhotoExtension(entry.Name) || !end || end->Kind != FileKind::Regular)
            return Item{index, linkTarget, Role::JudgeUnread, 0};
        const bool link = facts.Own->Kind == FileKind::SymbolicLink;
        return Item{index, linkTarget, link ? Role::ReadThroughLink : Role::Read, end->Size};
    }

    void Plan(const Item& item) {
        if (item.What == Role::Digest) {
            // Not classified, so neither counted nor shown in the progress.
            Items.push_back(item);
            return;
        }
        Add(item);
    }

    void Add(const Item& item) {
        Items.push_back(item);
        ++Progress.FilesTotal;
        KnownBytes += item.Bytes;
    }

    // The progress with every size learnt so far, by the reading threads too:
    // the byte total grows as photos are opened, and never exceeds the bytes
    // of the files the check holds in the end.
    const RunProgress& WithSizesSoFar() {
        Progress.BytesTotal = KnownBytes + OpenedBytes.load(std::memory_order_relaxed);
        Progress.FilesUnsized = UnsizedOpens - OpenedFiles.load(std::memory_order_relaxed);
        return Progress;
    }

    bool ClassifyItems() {
        const unsigned threads = ThreadsFor(Items.size());
        Result.Workers = threads + 1;
        std::vector<PhotoReading> readings(WindowFor(threads, Items.size()));
        std::vector<FileDigest> digests(readings.size());
        // Sized once: growing by doubling would hold two copies at its peak.
        Result.Snapshot.Contents.reserve(Items.size());
        std::string path;
        return RunOrdered(
            Items.size(), threads, readings.size(),
            [&](size_t index, size_t slot) {
                const Item& item = Items[index];
                readings[slot] = {};
                if (item.What == Role::Open && WasReadEarly(item.Entry)) return;
                if (item.What == Role::Open) {
                    readings[slot] = ReadPhotoAt(Dir.Get(), Entries()[item.Entry].Name, false,
                                                 Options.BeforeRead);
                    if (readings[slot].Opened) {
                        // Before the result is handed over, so its consumer sees it counted.
                        OpenedBytes.fetch_add(readings[slot].Status.Size,
                                              std::memory_order_relaxed);
                        OpenedFiles.fetch_add(1, std::memory_order_relaxed);
                    }
                }
                if (item.What == Role::Read || item.What == Role::ReadThroughLink)
                    readings[slot] =
                        ReadPhotoAt(Dir.Get(), Entries()[item.Entry].Name,
                                    item.What == Role::ReadThroughLink, Options.BeforeRead);
                if (item.What == Role::Digest)
                    digests[slot] = DigestFileAt(Dir.Get(), Entries()[item.Entry].Name, false);
            },
            [&](size_t index, size_t slot) {
                Item& item = Items[index];
                if (item.What == Role::Digest) {
                    Keep(item, digests[slot]);
                    return !Options.Control.Cancelled();
                }
                PhotoReading& reading = item.What == Role::Open && WasReadEarly(item.Entry)
                                            ? EarlyReadings[NextEarly++].Reading
                                            : readings[slot];
                if (item.What == Role::Open) {
                    if (!Opened(item, reading)) return !Options.Control.Cancelled();
                }
                Apply(item, reading, path);
                ++Progress.FilesDone;
                Progress.BytesDone += item.Bytes;
                Options.Control.Report(WithSizesSoFar());
                return !Options.Control.Cancelled();
            });
    }

    bool WasReadEarly(size_t entry) const { return !ReadEarly.empty() && ReadEarly[entry]; }

    // Turns an opened photo into a read one. One that did not open as a
    // regular file is looked at, as any entry is before it is read, and read
    // again if it is still to be; false when it is no longer classified (a
    // folder now).
    bool Opened(Item& item, PhotoReading& reading) {
        if (reading.Opened) {
            item.What = Role::Read;
            item.Bytes = reading.Status.Size;
            return true;
        }
        --UnsizedOpens;
        const EntryFacts facts = LookAtEntry(Dir.Get(), Entries()[item.Entry].Name);
        const std::optional<Item> planned = Planned(item.Entry, facts);
        if (!planned) {
            --Progress.FilesTotal;
            return false;
        }
        item = *planned;
        KnownBytes += item.Bytes;
        if (item.What == Role::Read || item.What == Role::ReadThroughLink)
            reading = ReadPhotoAt(Dir.Get(), Entries()[item.Entry].Name,
                                  item.What == Role::ReadThroughLink, Options.BeforeRead);
        return true;
    }

    void Apply(const Item& item, const PhotoReading& reading, std::string& path) {
        SnapshotEntry& entry = Entries()[item.Entry];
        path.assign(Result.Folder).append(entry.Name);
        if (item.What == Role::Refuse) {
            ClassifyUnrecognised(Session, path);
            return;
        }
        ClassifyPhoto(Session, path, reading);
        if (reading.Obstacle != OpenObstacle::None)
            Result.Unread.push_back({entry.Name, reading.Obstacle});
        if (!reading.Opened) return;
        if (reading.Whole && !reading.Changed)
            Result.Snapshot.Contents.push_back({item.Entry, reading.Status.Size, reading.Crc});
        // What was judged is what the pack step must find again.
        const FileIdentity seen = IdentityOf(reading.Status, false);
        if (item.What == Role::ReadThroughLink) {
            Result.Snapshot.LinkTargets[item.LinkTarget].Identity = seen;
        } else {
            entry.Identity = seen;
        }
    }

    // One that could not be read whole is left out: the pack step then finds
    // in the archive a file it was not told of, and refuses it.
    void Keep(const Item& item, const FileDigest& digest) {
        if (digest.Read) Result.Snapshot.Contents.push_back({item.Entry, digest.Size, digest.Crc});
    }

    // Contents name entries by their place, in listing order, and none of
    // them is one that vanished: each moves down with its entry.
    void DropVanished() {
        auto& entries = Entries();
        auto& contents = Result.Snapshot.Contents;
        size_t kept = 0, content = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i < Vanished.size() && Vanished[i]) continue;
            if (kept != i) entries[kept] = std::move(entries[i]);
            for (; content < contents.size() && contents[content].Entry == i; ++content)
                contents[content].Entry = kept;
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
    uint64_t KnownBytes = 0;    // of the files classified so far that were looked at
    uint64_t UnsizedOpens = 0;  // photos to be opened, less those that failed to
    std::atomic<uint64_t> OpenedBytes{0};
    std::atomic<uint64_t> OpenedFiles{0};
    std::vector<bool> ReadEarly;              // by entry
    std::vector<EarlyReading> EarlyReadings;  // in entry order, each under its entry
    size_t NextEarly = 0;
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
