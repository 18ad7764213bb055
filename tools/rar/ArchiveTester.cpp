/*
 * Carries out the commands that read an archive: test, list and extract. Each opens a FileInput,
 * has a Rar5Reader read the main headers, and walks the entries whose names match the masks; the
 * outcome gathers in a Tally, from which Summary makes the closing line and the exit code. Testing
 * leaves the walk to TestEntries and hears of it through callbacks, while listing and extracting
 * call Next in a loop until the end or a header that fails. Extracted data goes to a PendingFile,
 * which gets its name only after ReadData has accepted the data.
 */
#include "ArchiveTester.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include "ArchiveInput.h"
#include "ArchiveName.h"
#include "ExtractTarget.h"
#include "ProgressMeter.h"
#include "Rar5Reader.h"
#include "TestEntries.h"
#include "platform/LocalTime.h"
#include "platform/Path.h"
#include "platform/ShellPattern.h"

namespace qolt {
namespace {

// One matching mask is enough, and no masks at all select every entry. The whole stored name is
// compared, path included.
bool Matches(const UnrarCommandLine& command, const std::string& name) {
    if (command.Masks.empty()) return true;
    for (const std::string& mask : command.Masks)
        if (MatchesShellPattern(mask, name)) return true;
    return false;
}

std::string Date(const ReaderEntry& e) {
    // As wide as a formatted date such as 2024-01-31 09:05, so the name column stays in line.
    if (!e.HasMtime) return "                ";
    const std::tm tm = LocalTime(e.Mtime);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

// write may take only part of the data, so the rest is offered again; 100 bytes of which 60 are
// taken leave a second call for 40.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

const char* Verb(UnrarCommand c) {
    switch (c) {
        case UnrarCommand::Test:
            return "Testing";
        case UnrarCommand::List:
            return "Listing";
        default:
            return "Extracting";
    }
}

// What a command met on its way through the archive.
struct Tally {
    // The combined exit code. Warnings raise it without counting in Errors, so Errors can be 0
    // while Status is not Ok.
    ExitCode Status = ExitCode::Ok;
    int Matched = 0;
    int Errors = 0;
};

ExitCode Summary(const UnrarCommandLine& command, const Tally& tally, std::FILE* out,
                 std::FILE* err) {
    // Only masks that selected nothing lead here; an empty archive without masks passes as fine.
    // An earlier failure keeps its own code, since the missing matches may come from the walk
    // having stopped early.
    if (tally.Matched == 0 && tally.Status == ExitCode::Ok && !command.Masks.empty()) {
        std::fprintf(err, "No files to extract\n");
        return ExitCode::NoFiles;
    }
    // After warnings alone, a test or extraction prints no closing line; the exit code carries
    // them.
    if (tally.Errors > 0) {
        std::fprintf(err, "Total errors: %d\n", tally.Errors);
    } else if (command.Command == UnrarCommand::List) {
        std::fprintf(out, "\n%d entries\n", tally.Matched);
    } else if (tally.Status == ExitCode::Ok) {
        std::fprintf(out, "All OK\n");
    }
    return tally.Status;
}

bool OpenInput(const UnrarCommandLine& command, FileInput& input, size_t buffer, std::FILE* err) {
    if (input.Open(command.Archive, buffer)) return true;
    std::fprintf(err, "ERROR: Cannot open %s: %s\n", Printable(command.Archive).c_str(),
                 input.ErrorText().c_str());
    return false;
}

// Prints the command's first line and reads the archive's main headers: the
// code of a failure, which is reported, or nothing.
std::optional<ExitCode> ReadHeaders(const UnrarCommandLine& command, Rar5Reader& reader,
                                    std::FILE* out, std::FILE* err) {
    std::fprintf(out, "%s archive %s\n\n", Verb(command.Command),
                 Printable(command.Archive).c_str());
    if (reader.Open(command.Password) == ReadResult::Ok) return std::nullopt;
    std::fprintf(err, "ERROR: %s: %s\n", Printable(command.Archive).c_str(),
                 Printable(reader.ErrorText()).c_str());
    return reader.Error();
}

// A header that cannot be read ends the walk.
void HeaderFailed(const Rar5Reader& reader, Tally& tally, std::FILE* err) {
    std::fprintf(err, "ERROR: %s\n", Printable(reader.ErrorText()).c_str());
    tally.Status = Combine(tally.Status, reader.Error());
    ++tally.Errors;
}

// Kind, size, CRC-32 of the decrypted data and the stored name as hex digits,
// so that no name can pass for a line of its own.
struct VerifiedEntry {
    char Kind;  // F a file, D a folder, L a link
    uint64_t Size;
    uint32_t Crc;
    std::string Name;
};

void PrintVerified(const std::vector<VerifiedEntry>& entries, std::FILE* out) {
    std::fprintf(out, "Verified entries: %zu\n", entries.size());
    for (const VerifiedEntry& e : entries) {
        std::string hex;
        hex.reserve(e.Name.size() * 2);
        // unsigned char matters: as a signed char, a byte from 0x80 up would shift to a negative
        // index. The byte 0xe9 becomes the digits e and 9.
        for (unsigned char c : e.Name) {
            static constexpr char Digits[] = "0123456789abcdef";
            hex += Digits[c >> 4];
            hex += Digits[c & 15];
        }
        std::fprintf(out, "%c %llu %08x %s\n", e.Kind, static_cast<unsigned long long>(e.Size),
                     static_cast<unsigned>(e.Crc), hex.c_str());
    }
}

ExitCode TestArchive(const UnrarCommandLine& command, std::FILE* out, std::FILE* err) {
    const unsigned threads = command.Threads ? command.Threads : DefaultTestThreads();
    FileInput input;
    // A parallel test reads the data through its own threads: the headers' walk reads little.
    if (!OpenInput(command, input, threads > 1 ? 4096 : size_t{1} << 20, err))
        return ExitCode::Open;
    // The share of the archive read so far.
    ProgressMeter progress(out, input.Remaining());
    Rar5Reader reader(input);
    // The callback refers to progress, which is declared before the reader and so outlives it.
    reader.SetProgress([&](uint64_t at) { progress.Update(at); });
    if (const std::optional<ExitCode> failed = ReadHeaders(command, reader, out, err))
        return *failed;

    Tally tally;
    // Collected during the test and printed after it, since a later entry may still fail.
    std::vector<VerifiedEntry> verified;
    TestCallbacks callbacks;
    callbacks.Wanted = [&](const ReaderEntry& e) { return Matches(command, e.Name); };
    callbacks.OnProgress = [&](uint64_t at) { progress.Update(at); };
    // Changes tally and verified without a lock, so the calls must not overlap. The captures are
    // references to locals here, which TestEntries must be done with when it returns.
    callbacks.OnStep = [&](const TestStep& step) {
        // A step without an entry is either the end of the archive or a failure of the walk
        // itself; it counts as an error but not as a matched entry.
        if (!step.IsEntry) {
            if (step.Result == ReadResult::End) {
                progress.Complete();
                return;
            }
            std::fprintf(err, "ERROR: %s\n", Printable(step.Text).c_str());
            tally.Status = Combine(tally.Status, step.Code);
            ++tally.Errors;
            return;
        }
        ++tally.Matched;
        progress.Update(step.Position);
        if (step.Result == ReadResult::Ok) {
            std::fprintf(out, "%-11s %-40s OK\n", Verb(command.Command),
                         Printable(step.Entry.Name).c_str());
            if (command.ListVerified) {
                const ReaderEntry& e = step.Entry;
                // The folder test comes first, so an entry flagged as both is listed as D.
                const char kind = e.IsDirectory ? 'D' : e.IsLink ? 'L' : 'F';
                // A folder is given size 0 whatever its header states, as in ListArchive.
                verified.push_back(
                    {kind, e.IsDirectory ? 0 : e.UnpackedSize, step.DataCrc, e.Name});
            }
            return;
        }
        std::fprintf(err, "%s: %s\n", step.Result == ReadResult::Warning ? "WARNING" : "ERROR",
                     Printable(step.Text).c_str());
        // The worst outcome is kept by Combine while the test goes on; a warning changes the code
        // but is not counted as an error.
        tally.Status = Combine(tally.Status, step.Code);
        if (step.Result != ReadResult::Warning) ++tally.Errors;
    };
    TestEntries(reader, input, threads, callbacks);
    const ExitCode code = Summary(command, tally, out, err);
    // A warning is enough to withhold the list: it appears only when the exit code is Ok.
    if (command.ListVerified && code == ExitCode::Ok && tally.Errors == 0)
        PrintVerified(verified, out);
    return code;
}

ExitCode ListArchive(const UnrarCommandLine& command, std::FILE* out, std::FILE* err) {
    FileInput input;
    if (!OpenInput(command, input, size_t{1} << 20, err)) return ExitCode::Open;
    Rar5Reader reader(input);
    if (const std::optional<ExitCode> failed = ReadHeaders(command, reader, out, err))
        return *failed;
    std::fprintf(out,
                 " Attributes      Size     Date    Time   Name\n"
                 "----------- ---------  ---------- -----  ----\n");

    Tally tally;
    ReaderEntry e;
    for (;;) {
        // Next is called again without ReadData in between, so a listing shows what the headers
        // say and checks no data.
        const ReadResult r = reader.Next(e);
        if (r == ReadResult::End) break;
        if (r != ReadResult::Ok) {
            HeaderFailed(reader, tally, err);
            break;
        }
        // Entries passed over here stay out of the count that Summary prints.
        if (!Matches(command, e.Name)) continue;
        ++tally.Matched;
        std::fprintf(out, " %-10s %9llu  %s  %s\n", e.IsDirectory ? "D" : "A",
                     static_cast<unsigned long long>(e.IsDirectory ? 0 : e.UnpackedSize),
                     Date(e).c_str(), Printable(e.Name).c_str());
    }
    return Summary(command, tally, out, err);
}

// x and e: each matching entry whose data checks out gets its file or folder
// under the destination.
class Extraction {
  public:
    Extraction(const UnrarCommandLine& command, ExtractTarget& target, FileInput& input,
               Rar5Reader& reader, ProgressMeter& progress, std::FILE* out, std::FILE* err)
        : Command(command),
          Target(target),
          Input(input),
          Reader(reader),
          Progress(progress),
          Out(out),
          Err(err) {}

    // False when the archive cannot be read beyond the entry.
    bool Entry(const ReaderEntry& e) {
        // Counted before anything can go wrong, so a failed entry still counts as matched and
        // Summary does not report that no files were found.
        ++Counts.Matched;
        const std::string outName =
            Command.Command == UnrarCommand::ExtractFlat ? ExtractFileName(e.Name) : e.Name;
        ReadResult r;
        if (e.IsDirectory) {
            // The entry is checked first: a folder entry that carries data is damage.
            r = Reader.ReadData(nullptr);
            if (r == ReadResult::Ok) {
                // ExtractFlat creates no folders. A folder that cannot be made is reported, but
                // the walk goes on; the files meant for it report their own failures.
                if (Command.Command == UnrarCommand::Extract && !Target.MakeDirectory(outName))
                    CreateFailed(Target.ErrorText());
                return true;
            }
        } else {
            // Has no descriptor until BeginFile succeeds. On the paths that skip Place it goes out
            // of scope without having been given its final name.
            PendingFile file;
            if (e.IsStored() && !e.IsLink) {
                // Otherwise ReadData below reports the entry without anything being created.
                const ExtractTarget::Start start = Target.BeginFile(outName, file);
                // Returns before ReadData, so the data of an entry whose name is taken is neither
                // read nor checked; the next call to Next moves past it.
                if (start == ExtractTarget::Start::Exists) {
                    NameTaken(outName);
                    return true;
                }
                if (start == ExtractTarget::Start::Failed) {
                    CreateFailed(Target.ErrorText());
                    return true;
                }
            }
            // Stays empty when no file was begun, as for a link; ReadData then runs without
            // anywhere to write.
            std::function<bool(const uint8_t*, size_t)> sink;
            if (file.Fd() >= 0) {
                const int fd = file.Fd();
                // A false from WriteAll tells ReadData that the data could not be stored. Only the
                // descriptor is captured, so file must stay alive until ReadData returns.
                sink = [fd](const uint8_t* p, size_t n) { return WriteAll(fd, p, n); };
            }
            r = Reader.ReadData(sink);
            // A warning also lets the file be placed; its text is printed further down. When Place
            // fails it has already reported that, and no OK line may follow.
            if (file.Fd() >= 0 && (r == ReadResult::Ok || r == ReadResult::Warning)) {
                // Only a file whose checksum matched gets its name.
                if (!Place(file, e, outName)) return true;
            }
        }
        Progress.Update(Input.Position());
        if (r == ReadResult::Ok) {
            std::fprintf(Out, "%-11s %-40s OK\n", Verb(Command.Command), Printable(e.Name).c_str());
            return true;
        }
        std::fprintf(Err, "%s: %s\n", r == ReadResult::Warning ? "WARNING" : "ERROR",
                     Printable(Reader.ErrorText()).c_str());
        Counts.Status = Combine(Counts.Status, Reader.Error());
        // A warning stops before Errors is raised, so it shows in the exit code alone.
        if (r == ReadResult::Warning) return true;
        ++Counts.Errors;
        // Damage to one entry lets the walk go on to the next; only a Fatal result ends it.
        return r != ReadResult::Fatal;
    }

    Tally& Counted() { return Counts; }

  private:
    // False when the file did not get its name (reported).
    bool Place(PendingFile& file, const ReaderEntry& e, const std::string& outName) {
        // The stored time is handed over only as valid when HasMtime says so; otherwise e.Mtime
        // means nothing.
        const PendingFile::Placed placed = file.Commit(e.HasMtime, e.Mtime);
        if (placed == PendingFile::Placed::Yes) return true;
        if (placed == PendingFile::Placed::NameTaken) {
            NameTaken(outName);
            return false;
        }
        // Relies on the errno Commit left behind, so no call that might change it belongs between
        // the two.
        const std::string text = "Cannot create " + outName + ": " + std::strerror(errno);
        std::fprintf(Err, "ERROR: %s\n", Printable(text).c_str());
        // Data that could not be written and a name that could not be made give different exit
        // codes.
        Counts.Status =
            Combine(Counts.Status, placed == PendingFile::Placed::WriteFailed ? ExitCode::Write
                                                                              : ExitCode::Create);
        ++Counts.Errors;
        return false;
    }

    // Used for folders and files alike. It counts an error, but its callers return true, so one
    // bad path does not end the extraction.
    void CreateFailed(const std::string& text) {
        std::fprintf(Err, "ERROR: %s\n", Printable(text).c_str());
        Counts.Status = Combine(Counts.Status, ExitCode::Create);
        ++Counts.Errors;
    }

    // A taken name is only a warning: Status rises and Errors does not, so Summary prints no error
    // total for it.
    void NameTaken(const std::string& outName) {
        std::fprintf(Err, "WARNING: %s exists, not overwritten (-o+ replaces it)\n",
                     Printable(outName).c_str());
        Counts.Status = Combine(Counts.Status, ExitCode::Warning);
    }

    // References to the caller's objects, all of which have to outlive the Extraction.
    const UnrarCommandLine& Command;
    ExtractTarget& Target;
    FileInput& Input;
    Rar5Reader& Reader;
    ProgressMeter& Progress;
    std::FILE* Out;
    std::FILE* Err;
    Tally Counts;
};

ExitCode ExtractArchive(const UnrarCommandLine& command, std::FILE* out, std::FILE* err) {
    FileInput input;
    if (!OpenInput(command, input, size_t{1} << 20, err)) return ExitCode::Open;
    ExtractTarget target;
    // Opened before the headers are read, so an unusable destination is reported before the reader
    // is given the password.
    if (!target.Open(command.Destination, command.Overwrite)) {
        std::fprintf(err, "ERROR: %s\n", Printable(target.ErrorText()).c_str());
        return ExitCode::Create;
    }
    // The share of the archive read so far.
    ProgressMeter progress(out, input.Remaining());
    Rar5Reader reader(input);
    reader.SetProgress([&](uint64_t at) { progress.Update(at); });
    if (const std::optional<ExitCode> failed = ReadHeaders(command, reader, out, err))
        return *failed;

    Extraction extraction(command, target, input, reader, progress, out, err);
    ReaderEntry e;
    for (;;) {
        const ReadResult r = reader.Next(e);
        if (r == ReadResult::End) {
            progress.Complete();
            break;
        }
        if (r != ReadResult::Ok) {
            // Goes into the same Tally as the entries' own failures, so Summary sees both.
            HeaderFailed(reader, extraction.Counted(), err);
            break;
        }
        // The mask is tested first, so an entry that was not asked for is neither read nor
        // created.
        if (Matches(command, e.Name) && !extraction.Entry(e)) break;
    }
    return Summary(command, extraction.Counted(), out, err);
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a command added
// later. Both ways of extracting share ExtractArchive, which tells them apart entry by entry.
ExitCode RunUnrar(const UnrarCommandLine& command, std::FILE* out, std::FILE* err) {
    switch (command.Command) {
        case UnrarCommand::Test:
            return TestArchive(command, out, err);
        case UnrarCommand::List:
            return ListArchive(command, out, err);
        case UnrarCommand::Extract:
        case UnrarCommand::ExtractFlat:
            break;
    }
    return ExtractArchive(command, out, err);
}

}  // namespace qolt
