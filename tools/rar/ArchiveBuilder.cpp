/*
 * Builds an archive in one pass: the command's paths become a list of entries, which are written
 * in that order to a temporary file that takes the archive's name only at Commit. Small files are
 * read, and encrypted when there are keys, by worker threads in batches, while the calling thread
 * draws the IVs and does the writing. Each small file is a Pending whose future is filled by the
 * matching ReadJob. Directories and larger files are written by the calling thread itself, once
 * the files queued before them are out.
 */
#include "ArchiveBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <vector>

#include "ArchiveName.h"
#include "FileCollector.h"
#include "ProgressMeter.h"
#include "Rar5Writer.h"
#include "TempArchiveFile.h"
#include "WorkQueue.h"
#include "platform/Files.h"
#include "platform/Processors.h"

namespace qolt {
namespace {

// Read ahead of the writer at most, buffers kept for reuse included.
constexpr uint64_t kInFlightBytes = uint64_t{32} << 20;
// One read of a streamed file, so a file of whatever size needs a single 1 MiB buffer.
constexpr size_t kStreamChunk = size_t{1} << 20;
// Files read by one worker and then encrypted together, their CBC chains side by side.
constexpr size_t kBatchFiles = 8;

// A small file between joining a batch and being written, queued in archive order. Entry points
// into the collector's list, which must not change while the queue is in use.
struct Pending {
    const SourceEntry* Entry;
    // Added to inFlight when the file is queued and taken off unchanged when it is written, so the
    // sum returns to zero even if the file's size changed in between.
    uint64_t Bytes;  // of memory held for it
    std::future<StoredData> Data;
};

// The worker's half of a Pending: Done settles the future held there. The IV is drawn beforehand
// by the writing thread, so no worker touches the random source.
struct ReadJob {
    std::string Path;
    Iv DataIv;
    DataBytes Buffer;
    std::promise<StoredData> Done;
};

// Every promise has to be settled exactly once, or the writing thread would wait on it or a second
// set would throw. That is why given lives outside the try: the handler goes on from the first
// unsettled job. If the third of eight reads throws, given is still 0 and all eight futures
// receive the exception.
void RunBatch(std::vector<ReadJob>& jobs, uint64_t limit, const Rar5Keys* keys) {
    size_t given = 0;
    try {
        std::vector<StoredData> read;
        read.reserve(jobs.size());
        for (ReadJob& job : jobs)
            read.push_back(ReadStoredData(job.Path, limit, keys != nullptr, job.DataIv,
                                          std::move(job.Buffer)));
        // The pointers are taken only once read has its final length, since a growing vector could
        // move its items.
        if (keys) {
            std::vector<StoredData*> items;
            for (StoredData& item : read) items.push_back(&item);
            EncryptStoredData(*keys, items.data(), items.size());
        }
        for (; given < jobs.size(); ++given) jobs[given].Done.set_value(std::move(read[given]));
    } catch (...) {
        for (; given < jobs.size(); ++given)
            jobs[given].Done.set_exception(std::current_exception());
    }
}

// Data buffers handed back once written and given out again with the next
// files (on the writing thread alone): a fresh one costs page faults to fill,
// and giving it back to the system costs a TLB flush on every core. Kept only
// up to a photo's size and a few MiB in all, so that memory stays flat.
class BufferPool {
  public:
    // An empty pool gives an empty buffer, for the worker to fill as it would a new one. Kept
    // counts capacities, not sizes, and falls by exactly what Give added as long as pooled buffers
    // are left alone.
    DataBytes Take() {
        if (Free.empty()) return {};
        DataBytes buffer = std::move(Free.back());
        Free.pop_back();
        Kept -= buffer.capacity();
        return buffer;
    }
    // A buffer turned away is freed with the parameter. With 7.5 MiB kept, one of 1 MiB would make
    // 8.5 MiB and is let go.
    void Give(DataBytes buffer) {
        if (buffer.capacity() > kLargestKept || Kept + buffer.capacity() > kMostKept) return;
        Kept += buffer.capacity();
        Free.push_back(std::move(buffer));
    }

  private:
    // The 16 extra bytes are the same allowance BuildArchive adds to each file's size, so a buffer
    // of 1 MiB plus that allowance still qualifies.
    static constexpr size_t kLargestKept = (size_t{1} << 20) + 16;
    static constexpr uint64_t kMostKept = uint64_t{8} << 20;
    std::vector<DataBytes> Free;
    uint64_t Kept = 0;
};

// On false, an empty problem means that the writer failed and holds the text itself; otherwise
// problem describes the source file. done is the running total over all files, not this file's
// share.
bool StreamFile(Rar5Writer& writer, const SourceEntry& e, std::string& problem,
                ProgressMeter& progress, uint64_t& done) {
    ReadOnlyFile file;
    if (!file.Open(e.DiskPath)) {
        problem = "Cannot open " + e.DiskPath + ": " + std::strerror(errno);
        return false;
    }
    // The size comes from the opened file, not from the collector's earlier look, because the loop
    // below must deliver exactly the number of bytes announced here.
    EntryInfo info{e.StoredName, false, file.Size(), e.Mtime};
    if (!writer.BeginFile(info)) return false;
    std::vector<uint8_t> buffer(kStreamChunk);
    uint64_t left = info.Size;
    while (left > 0) {
        // Never more than left is asked for, so a file that grows meanwhile is cut at its
        // announced size. A file of 2.5 MiB is asked for in pieces of at most 1 MiB, the last no
        // longer than what remains.
        const long n =
            file.Read(buffer.data(), static_cast<size_t>(std::min<uint64_t>(left, buffer.size())));
        if (n < 0) {
            problem = "Read error in " + e.DiskPath + ": " + std::strerror(errno);
            return false;
        }
        // The file ended short of the size already given to BeginFile, so the entry cannot be
        // completed.
        if (n == 0) {
            problem = "File changed while archiving: " + e.DiskPath;
            return false;
        }
        if (!writer.WriteData(buffer.data(), static_cast<size_t>(n))) return false;
        left -= static_cast<uint64_t>(n);
        done += static_cast<uint64_t>(n);
        progress.Update(done);
    }
    return writer.EndFile();
}

}  // namespace

ExitCode BuildArchive(const RarCommandLine& command, const BuildSettings& settings, std::FILE* out,
                      std::FILE* err) {
    ExitCode status = ExitCode::Ok;
    if (command.LevelGiven && command.Level != 0)
        std::fprintf(out, "Note: -m%d asks for compression; entries are stored (method 0).\n",
                     command.Level);
    if (command.RecoveryRecord)
        std::fprintf(out, "Note: %s accepted; this archiver writes no recovery record.\n",
                     command.RecoverySwitch.c_str());

    FileCollector collector(command.Names, command.Recurse);
    // Excluded ahead of the walk, so that an earlier archive of this name lying among the paths is
    // not packed into its successor.
    collector.ExcludeFile(command.Archive);
    for (const std::string& path : command.Paths) collector.Add(path);
    for (const std::string& line : collector.Messages())
        std::fprintf(err, "WARNING: %s\n", Printable(line).c_str());
    status = Combine(status, collector.Code());
    // A warning lets the build go on and stays in status; anything else stops here, before a
    // temporary file exists.
    if (collector.Code() != ExitCode::Ok && collector.Code() != ExitCode::Warning) {
        std::fprintf(err, "Nothing written: %s\n", Printable(command.Archive).c_str());
        return status;
    }
    const std::vector<SourceEntry>& entries = collector.Entries();
    const bool anyFile = std::any_of(entries.begin(), entries.end(),
                                     [](const SourceEntry& e) { return !e.IsDirectory; });
    // Directories alone do not make an archive.
    if (!anyFile) {
        std::fprintf(err, "WARNING: No files to add\n");
        return ExitCode::NoFiles;
    }

    TempArchiveFile file;
    file.SetSpaceLimit(settings.SpaceLimit);
    if (!file.Create(command.Archive)) {
        std::fprintf(err, "ERROR: %s\n", Printable(file.ErrorText()).c_str());
        return ExitCode::Create;
    }
    std::fprintf(out, "Creating archive %s\n\n", Printable(command.Archive).c_str());
    uint64_t totalBytes = 0, doneBytes = 0;
    for (const SourceEntry& e : entries) totalBytes += e.Size;
    ProgressMeter progress(out, totalBytes);

    SystemRandom systemRandom;
    RandomSource& random = settings.Random ? *settings.Random : systemRandom;
    Rar5Writer writer(file, random);
    WriterOptions options;
    options.Password = command.Password;
    options.EncryptHeaders = command.EncryptHeaders;

    // An empty problem stands for the writer's own error and code; any other text concerns a
    // source file and counts as ExitCode::Open.
    auto failed = [&](const std::string& problem) {
        const std::string text = problem.empty() ? writer.ErrorText() : problem;
        const ExitCode code = problem.empty() ? writer.Error() : ExitCode::Open;
        std::fprintf(err, "ERROR: %s\n", Printable(text).c_str());
        file.Discard();
        std::fprintf(err, "Nothing written: %s\n", Printable(command.Archive).c_str());
        return Combine(status, code);
    };
    if (!writer.Begin(options)) return failed("");

    // With 4 threads the job limit below is max(16, 40) = 40 files, or five batches.
    unsigned threads = settings.Threads;
    if (threads == 0) threads = std::clamp(UsableCores(), 1u, 8u);
    // Every worker with a batch at hand and one more waiting.
    const size_t maxJobs = std::max<size_t>(threads * 4, (threads + 1) * kBatchFiles);
    BufferPool buffers;
    // Shared, because a ReadJob holds a promise and can only be moved, while a lambda capturing a
    // shared_ptr can still be copied.
    std::shared_ptr<std::vector<ReadJob>> batch;  // being filled, not yet submitted
    std::deque<Pending> pending;
    uint64_t inFlight = 0;
    // Destroyed before the pending futures it fills.
    std::unique_ptr<WorkQueue> workers = std::make_unique<WorkQueue>(threads);

    auto submitBatch = [&] {
        if (!batch) return;
        // The limit is copied and the keys go as a pointer, so what they point to must outlive the
        // workers.
        workers->Submit([jobs = std::move(batch), limit = settings.InMemoryLimit,
                         keys = writer.Keys()] { RunBatch(*jobs, limit, keys); });
        batch.reset();
    };
    // Returns an empty string on success, else the error text. The batch being filled is always
    // the tail of pending, so equal lengths mean that the oldest file is in it: with 3 pending and
    // 3 in the batch, nothing has been submitted yet.
    auto writeOldest = [&]() -> std::string {
        // The oldest might wait in the batch being filled, and wait for ever.
        if (batch && batch->size() == pending.size()) submitBatch();
        Pending p = std::move(pending.front());
        pending.pop_front();
        inFlight -= p.Bytes;
        // Waits for the worker, and rethrows here whatever RunBatch caught.
        StoredData data = p.Data.get();
        if (!data.Error.empty()) return data.Error;
        EntryInfo info{p.Entry->StoredName, false, data.Size, p.Entry->Mtime};
        if (!writer.AddStored(info, data)) return writer.ErrorText();
        // Only after AddStored, which still needs the bytes.
        buffers.Give(std::move(data.Bytes));
        doneBytes += data.Size;
        progress.Update(doneBytes);
        std::fprintf(out, "Adding    %-40s OK\n", Printable(p.Entry->StoredName).c_str());
        return "";
    };
    // The workers stop before the temporary file is discarded. writeOldest returns the writer's
    // errors and the files' errors as one string, so the comparison sorts them apart again for
    // failed.
    auto fail = [&](const std::string& problem) {
        workers.reset();
        pending.clear();
        return failed(problem == writer.ErrorText() ? "" : problem);
    };

    for (const SourceEntry& e : entries) {
        if (!e.IsDirectory && e.Size <= settings.InMemoryLimit) {
            DataBytes buffer = buffers.Take();
            // A reused buffer may be larger than the file needs: a 10 KiB file in a 1 MiB buffer
            // is charged 1 MiB.
            const uint64_t held = std::max<uint64_t>(e.Size + 16, buffer.capacity());
            // The test for an empty queue lets a file through that exceeds the limit by itself.
            // With files of 4 MiB, seven fit; the eighth would bring the sum to 32 MiB + 128
            // bytes, so the oldest is written first.
            while (!pending.empty() &&
                   (pending.size() >= maxJobs || inFlight + held > kInFlightBytes)) {
                const std::string problem = writeOldest();
                if (!problem.empty()) return fail(problem);
            }
            if (!batch) {
                batch = std::make_shared<std::vector<ReadJob>>();
                batch->reserve(kBatchFiles);
            }
            batch->push_back({e.DiskPath, writer.NewIv(), std::move(buffer), {}});
            // The future must be taken before submitBatch, after which the job belongs to a
            // worker.
            pending.push_back({&e, held, batch->back().Done.get_future()});
            inFlight += held;
            if (batch->size() == kBatchFiles) submitBatch();
            continue;
        }
        // Directories and big files keep their place in the archive order.
        while (!pending.empty()) {
            const std::string problem = writeOldest();
            if (!problem.empty()) return fail(problem);
        }
        if (e.IsDirectory) {
            if (!writer.AddDirectory(EntryInfo{e.StoredName, true, 0, e.Mtime})) return fail("");
            std::fprintf(out, "Adding    %-40s OK\n", Printable(e.StoredName + "/").c_str());
            continue;
        }
        std::string problem;
        if (!StreamFile(writer, e, problem, progress, doneBytes)) return fail(problem);
        std::fprintf(out, "Adding    %-40s OK\n", Printable(e.StoredName).c_str());
    }
    // The last batch is often short of eight files; writeOldest submits it when its first file
    // comes up.
    while (!pending.empty()) {
        const std::string problem = writeOldest();
        if (!problem.empty()) return fail(problem);
    }
    workers.reset();
    if (!writer.Finish()) return fail("");
    progress.Complete();
    // Until this succeeds the archive does not have its final name, so a failure is answered with
    // Discard.
    if (!file.Commit()) {
        std::fprintf(err, "ERROR: %s\n", Printable(file.ErrorText()).c_str());
        file.Discard();
        std::fprintf(err, "Nothing written: %s\n", Printable(command.Archive).c_str());
        return Combine(status, ExitCode::Write);
    }
    std::fprintf(out, "Done\n");
    return status;
}

}  // namespace qolt
