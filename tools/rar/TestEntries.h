#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ArchiveInput.h"
#include "Rar5Reader.h"

namespace qolt {

// One step of a test, in archive order: an entry with its verdict, or the
// end (End, or the failure that stopped the walk: Fatal, Failed).
struct TestStep {
    bool IsEntry = false;
    ReaderEntry Entry;
    ReadResult Result = ReadResult::Ok;
    ExitCode Code = ExitCode::Ok;  // with Text: meaningful when Result is not Ok
    std::string Text;
    uint64_t Position = 0;  // archive bytes up to the end of this step
    uint32_t DataCrc = 0;   // of an entry whose data was checked: CRC-32 of its plain data
};

struct TestCallbacks {
    std::function<bool(const ReaderEntry&)> Wanted;     // null: every entry
    std::function<void(const TestStep&)> OnStep;        // in archive order
    std::function<void(uint64_t position)> OnProgress;  // may be null
};

// Tests every wanted entry of an opened reader, reporting each in archive
// order, and stops after the end, a broken header or an entry whose result
// is Fatal. With one thread the reader checks each entry itself; with more,
// it walks the headers while a pool of threads - 1 others reads, decrypts and
// hashes the data in pieces straight from the input, with at most a bounded
// amount in flight, and checks pieces itself while it waits for the oldest.
// Steps, verdicts and texts are the same either way.
// pieceSize (a multiple of 16) is the share of an entry one thread takes;
// the sequential test reads in pieces of the same size.
inline constexpr uint64_t DefaultTestPiece = uint64_t{1} << 20;
void TestEntries(Rar5Reader& reader, const ArchiveInput& input, unsigned threads,
                 const TestCallbacks& callbacks, uint64_t pieceSize = DefaultTestPiece);

// One thread per processor this process may use, at most 16.
unsigned DefaultTestThreads();

}  // namespace qolt
