/*
 * Checks the data of archive entries and reports one step per entry, in archive order, on the
 * calling thread. With one thread the reader does the checking itself. With more, the calling
 * thread walks the headers and cuts each entry's data into pieces, which pool threads read by
 * offset, decrypt and sum. Steps wait in a queue and are finished from the front, where the
 * pieces' CRCs are joined and judged, so the order in which pieces complete does not show.
 */
#include "TestEntries.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "AesCbc.h"
#include "AesCbcDecrypt.h"
#include "Blake2sp.h"
#include "WorkQueue.h"
#include "checksum/Crc32.h"
#include "platform/Processors.h"

namespace qolt {
namespace {

struct PieceDigest {
    bool Ok = true;
    std::string ReadError;  // empty with !Ok: the input ended early
    uint32_t Crc = 0;
    uint64_t PlainLength = 0;
    std::array<uint8_t, 32> Hash{};  // whole entries with a hash only
};

// Reads data bytes [start, start + length) of plan and hashes their plain part.
PieceDigest DigestPiece(const ArchiveInput& input, const DataPlan& plan, uint64_t start,
                        uint64_t length, const std::atomic<bool>& stop) {
    PieceDigest out;
    // The digest of a stopped job is empty yet says Ok. Stop is raised only by the destructor,
    // when no digest is collected any more.
    if (stop) return out;
    // One buffer per thread for good: growing or freeing large blocks unmaps
    // memory, and every unmap stops all the other threads to flush their TLBs.
    thread_local std::unique_ptr<uint8_t[]> buffer;
    thread_local size_t capacity = 0;
    thread_local AesCbcDecrypt cipher;
    // CBC decrypts a block with the ciphertext block before it. An encrypted piece past the first
    // therefore also reads the 16 bytes ahead of it and uses them as its IV, which lets pieces be
    // decrypted in any order: one at 1048576 reads from 1048560.
    const size_t lead = plan.Keys && start > 0 ? 16 : 0;
    const size_t size = static_cast<size_t>(length) + lead;
    if (capacity < size) {
        capacity = std::max<size_t>(size, DefaultTestPiece + 16);
        buffer.reset(new uint8_t[capacity]);
    }
    if (!input.ReadAt(plan.Offset + start - lead, buffer.get(), size, out.ReadError)) {
        out.Ok = false;
        return out;
    }
    uint8_t* data = buffer.get() + lead;
    if (plan.Keys) {
        Iv iv = plan.DataIv;
        if (lead) std::copy(buffer.get(), buffer.get() + 16, iv.begin());
        cipher.Start(plan.Keys->Key, iv);
    }
    // Padding after the plain data is decrypted but not summed. With 100 plain bytes in 112 of
    // data and 64-byte pieces, the first piece counts 64 and the second 36. A piece wholly in the
    // padding counts 0, and the test keeps the subtraction from wrapping.
    out.PlainLength = start >= plan.PlainSize ? 0 : std::min(length, plan.PlainSize - start);
    // Decrypted and summed a slice at a time, so the sum reads what is still in cache.
    constexpr size_t kSlice = size_t{64} << 10;
    const auto n = static_cast<size_t>(length);
    const auto plain = static_cast<size_t>(out.PlainLength);
    for (size_t at = 0; at < n; at += kSlice) {
        const size_t slice = std::min(kSlice, n - at);
        if (plan.Keys) cipher.Update(data + at, slice);
        if (at < plain) out.Crc = Crc32(out.Crc, data + at, std::min(slice, plain - at));
    }
    return out;
}

// A BLAKE2sp hash runs front to back: such an entry is one job, in pieces.
PieceDigest DigestWhole(const ArchiveInput& input, const DataPlan& plan, uint64_t piece,
                        const std::atomic<bool>& stop) {
    PieceDigest out;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(plan.DataSize, piece)));
    AesCbc cipher;
    if (plan.Keys) cipher.StartDecrypt(plan.Keys->Key, plan.DataIv);
    Blake2sp blake;
    uLong crc = 0;
    for (uint64_t at = 0; at < plan.DataSize && !stop; at += piece) {
        const size_t n = static_cast<size_t>(std::min(piece, plan.DataSize - at));
        if (!input.ReadAt(plan.Offset + at, buffer.data(), n, out.ReadError)) {
            out.Ok = false;
            return out;
        }
        // The cipher carries its chain from one piece to the next, so unlike DigestPiece no extra
        // block is read ahead.
        if (plan.Keys) cipher.Update(buffer.data(), buffer.data(), n);
        const size_t plain = at >= plan.PlainSize
                                 ? 0
                                 : static_cast<size_t>(std::min<uint64_t>(n, plan.PlainSize - at));
        crc = Crc32(static_cast<uint32_t>(crc), buffer.data(), plain);
        blake.Update(buffer.data(), plain);
        out.PlainLength += plain;
    }
    out.Crc = static_cast<uint32_t>(crc);
    out.Hash = blake.Final();
    return out;
}

void TestInOrder(Rar5Reader& reader, const ArchiveInput& input, const TestCallbacks& cb) {
    if (cb.OnProgress) reader.SetProgress(cb.OnProgress);
    ReaderEntry e;
    for (;;) {
        TestStep step;
        step.Result = reader.Next(e);
        if (step.Result != ReadResult::Ok) {
            step.Code = reader.Error();
            step.Text = reader.ErrorText();
            step.Position = input.Position();
            cb.OnStep(step);
            return;
        }
        if (cb.Wanted && !cb.Wanted(e)) continue;
        step.IsEntry = true;
        step.Entry = e;
        step.Result = reader.ReadData(nullptr);
        step.DataCrc = reader.LastDataCrc();
        step.Code = reader.Error();
        step.Text = reader.ErrorText();
        step.Position = input.Position();
        cb.OnStep(step);
        // Only a Fatal result ends the walk here; an entry that fails in another way is reported
        // and the next one is tried.
        if (step.Result == ReadResult::Fatal) return;
    }
}

// A step waiting for its turn. One without pieces is reported as the walk left it: the end, a
// failure, or an entry whose plan asks for no check.
struct Pending {
    TestStep Step;
    DataPlan Plan;
    std::vector<std::pair<uint64_t, std::future<PieceDigest>>> Pieces;  // with their end offset
};

// The queue and the count of pieces belong to the walking thread alone and need no lock. Jobs use
// only Input, Piece, Stop and their own shared plan.
class ParallelTest {
  public:
    ParallelTest(Rar5Reader& reader, const ArchiveInput& input, unsigned threads,
                 const TestCallbacks& cb, uint64_t pieceSize)
        : Reader(reader),
          Input(input),
          Callbacks(cb),
          Piece(pieceSize),
          MaxPieces(threads * 4),
          Workers(std::make_unique<WorkQueue>(threads - 1)) {}

    ~ParallelTest() {
        // Jobs still queued point into this object: let them see the stop and end first.
        Stop = true;
        Workers.reset();
    }

    // Walk() returns true with steps still queued, and these are drained here. After false the
    // test is over and the rest is dropped unreported.
    void Run() {
        if (Walk()) {
            while (!Queue.empty())
                if (!FinishOldest()) break;
        }
    }

  private:
    // Reads headers ahead of the checks; false once a step ended the test.
    bool Walk() {
        ReaderEntry e;
        for (;;) {
            Pending p;
            p.Step.Result = Reader.Next(e);
            if (p.Step.Result != ReadResult::Ok) {
                p.Step.Code = Reader.Error();
                p.Step.Text = Reader.ErrorText();
                p.Step.Position = Input.Position();
                Queue.push_back(std::move(p));
                return true;
            }
            if (Callbacks.Wanted && !Callbacks.Wanted(e)) continue;
            p.Step.IsEntry = true;
            p.Step.Entry = e;
            p.Step.Result = Reader.PlanData(p.Plan);
            if (p.Step.Result == ReadResult::Ok && p.Plan.Verify) {
                // Takes the reader past the data, so that the next header can be read while the
                // pool works on this entry. A failed skip becomes the step's result, and no pieces
                // are submitted.
                const ReadResult skipped = Reader.SkipPlannedData();
                if (skipped != ReadResult::Ok) p.Step.Result = skipped;
            }
            // Taken now, because the reader will have moved on by the time the step is reported.
            p.Step.Code = Reader.Error();
            p.Step.Text = Reader.ErrorText();
            p.Step.Position = Input.Position();
            const bool fatal = p.Step.Result == ReadResult::Fatal;
            if (p.Step.Result == ReadResult::Ok && p.Plan.Verify) Submit(p);
            Queue.push_back(std::move(p));
            // The fatal step is already queued, so Run() still reports the older entries before
            // it.
            if (fatal) return true;
            // The limits are checked after an entry is queued with all its pieces. With 8 threads
            // MaxPieces is 32: an entry that brings the count to 33 makes the walk finish steps
            // from the front until at most 32 pieces remain.
            while (!Queue.empty() && (PiecesInFlight > MaxPieces || Queue.size() > kMaxQueued))
                if (!FinishOldest()) return false;
        }
    }

    void Submit(Pending& p) {
        // The jobs share a copy of the plan, since p is moved into the queue and may be gone
        // before a job ends.
        const std::shared_ptr<const DataPlan> plan = std::make_shared<DataPlan>(p.Plan);
        auto launch = [&](uint64_t end, std::function<PieceDigest()> job) {
            // A packaged_task cannot be copied; holding it by shared_ptr keeps the lambda
            // copyable. An exception in the job is stored and comes out of future.get() on the
            // walking thread.
            auto task = std::make_shared<std::packaged_task<PieceDigest()>>(std::move(job));
            p.Pieces.emplace_back(end, task->get_future());
            Workers->Submit([task] { (*task)(); });
            ++PiecesInFlight;
        };
        const uint64_t base = p.Plan.Offset;
        if (p.Plan.WantHash) {
            launch(base + p.Plan.DataSize,
                   [this, plan] { return DigestWhole(Input, *plan, Piece, Stop); });
            return;
        }
        // An empty entry still gets one piece, as FinishOldest() would otherwise report it without
        // judging it.
        if (p.Plan.DataSize == 0) {
            launch(base, [] { return PieceDigest{}; });
            return;
        }
        // Piece is a multiple of 16, so each cut falls between cipher blocks. At 1 MiB, 2.5 MiB of
        // data makes pieces of 1, 1 and 0.5 MiB.
        for (uint64_t at = 0; at < p.Plan.DataSize; at += Piece) {
            const uint64_t length = std::min(Piece, p.Plan.DataSize - at);
            launch(base + at + length, [this, plan, at, length] {
                return DigestPiece(Input, *plan, at, length, Stop);
            });
        }
    }

    // Reports the oldest step once its pieces are done; false when it ends the test.
    bool FinishOldest() {
        Pending p = std::move(Queue.front());
        Queue.pop_front();
        if (!p.Pieces.empty()) {
            uLong crc = 0;
            std::array<uint8_t, 32> hash{};
            bool whole = true;
            std::string readError;
            for (auto& [end, future] : p.Pieces) {
                // The walking thread is one of the threads: it checks pieces while it waits.
                while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                    if (!Workers->RunOneQueued()) future.wait();
                const PieceDigest d = future.get();
                --PiecesInFlight;
                // After a failure the remaining pieces are still awaited, which keeps
                // PiecesInFlight right, but the first failure in archive order decides the text.
                if (!whole) continue;
                if (!d.Ok) {
                    whole = false;
                    readError = d.ReadError;
                    continue;
                }
                // Joins the CRC of the bytes so far with that of the next piece, for which zlib
                // needs the piece's plain length. Zero is the CRC of no bytes, so it is the right
                // start.
                crc = crc32_combine(crc, d.Crc, static_cast<z_off_t>(d.PlainLength));
                // Taking the last hash is enough: an entry that wants one has a single piece.
                hash = d.Hash;
                if (Callbacks.OnProgress) Callbacks.OnProgress(end);
            }
            if (!whole) {
                // As the reader itself words an input that fails under its data.
                p.Step.Result = ReadResult::Fatal;
                p.Step.Code = readError.empty() ? ExitCode::Checksum : ExitCode::Fatal;
                p.Step.Text =
                    readError.empty() ? "Unexpected end of archive" : "Read error: " + readError;
            } else {
                p.Step.DataCrc = static_cast<uint32_t>(crc);
                const Verdict v = JudgeData(p.Step.Entry, p.Plan, static_cast<uint32_t>(crc), hash);
                p.Step.Result = v.Result;
                if (v.Result != ReadResult::Ok) {
                    p.Step.Code = v.Code;
                    p.Step.Text = v.Text;
                }
            }
        }
        Callbacks.OnStep(p.Step);
        return p.Step.IsEntry && p.Step.Result != ReadResult::Fatal;
    }

    // Bounds the steps that have no pieces, which MaxPieces does not hold back.
    static constexpr size_t kMaxQueued = 4096;

    Rar5Reader& Reader;
    const ArchiveInput& Input;
    const TestCallbacks& Callbacks;
    const uint64_t Piece;
    const size_t MaxPieces;
    size_t PiecesInFlight = 0;
    std::atomic<bool> Stop{false};
    std::deque<Pending> Queue;
    std::unique_ptr<WorkQueue> Workers;
};

}  // namespace

unsigned DefaultTestThreads() {
    return std::clamp(UsableCores(), 1u, 16u);
}

void TestEntries(Rar5Reader& reader, const ArchiveInput& input, unsigned threads,
                 const TestCallbacks& callbacks, uint64_t pieceSize) {
    // Rounds down to whole cipher blocks, 1000 to 992, and lifts anything below 16 to 16, since a
    // size of zero would keep the piece loops from advancing.
    pieceSize = std::max<uint64_t>(16, pieceSize & ~uint64_t{15});
    if (threads <= 1) {
        reader.SetChunkSize(static_cast<size_t>(pieceSize));
        TestInOrder(reader, input, callbacks);
        return;
    }
    ParallelTest test(reader, input, threads, callbacks, pieceSize);
    test.Run();
}

}  // namespace qolt
