#include "ArchiveTester.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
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

bool Matches(const UnrarCommandLine& command, const std::string& name) {
    if (command.Masks.empty()) return true;
    for (const std::string& mask : command.Masks)
        if (MatchesShellPattern(mask, name)) return true;
    return false;
}

std::string Date(const ReaderEntry& e) {
    if (!e.HasMtime) return "                ";
    const std::tm tm = LocalTime(e.Mtime);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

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

ExitCode Summary(const UnrarCommandLine& command, ExitCode status, int matched, int errors,
                 std::FILE* out, std::FILE* err) {
    if (matched == 0 && status == ExitCode::Ok && !command.Masks.empty()) {
        std::fprintf(err, "No files to extract\n");
        return ExitCode::NoFiles;
    }
    if (errors > 0) {
        std::fprintf(err, "Total errors: %d\n", errors);
    } else if (command.Command == UnrarCommand::List) {
        std::fprintf(out, "\n%d entries\n", matched);
    } else if (status == ExitCode::Ok) {
        std::fprintf(out, "All OK\n");
    }
    return status;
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
        for (unsigned char c : e.Name) {
            static constexpr char Digits[] = "0123456789abcdef";
            hex += Digits[c >> 4];
            hex += Digits[c & 15];
        }
        std::fprintf(out, "%c %llu %08x %s\n", e.Kind, static_cast<unsigned long long>(e.Size),
                     static_cast<unsigned>(e.Crc), hex.c_str());
    }
}

}  // namespace

ExitCode RunUnrar(const UnrarCommandLine& command, std::FILE* out, std::FILE* err) {
    const unsigned threads = command.Threads ? command.Threads : DefaultTestThreads();
    const bool parallelTest = command.Command == UnrarCommand::Test && threads > 1;
    FileInput input;
    // A parallel test reads the data through its own threads: the headers' walk reads little.
    if (!input.Open(command.Archive, parallelTest ? 4096 : size_t{1} << 20)) {
        std::fprintf(err, "ERROR: Cannot open %s: %s\n", Printable(command.Archive).c_str(),
                     input.ErrorText().c_str());
        return ExitCode::Open;
    }
    const bool extracting =
        command.Command == UnrarCommand::Extract || command.Command == UnrarCommand::ExtractFlat;
    ExtractTarget target;
    if (extracting && !target.Open(command.Destination, command.Overwrite)) {
        std::fprintf(err, "ERROR: %s\n", Printable(target.ErrorText()).c_str());
        return ExitCode::Create;
    }

    // The share of the archive read so far; a listing shows none.
    ProgressMeter progress(out, input.Remaining());
    const bool showProgress = command.Command != UnrarCommand::List;
    Rar5Reader reader(input);
    if (showProgress) reader.SetProgress([&](uint64_t at) { progress.Update(at); });
    std::fprintf(out, "%s archive %s\n\n", Verb(command.Command),
                 Printable(command.Archive).c_str());
    ReadResult r = reader.Open(command.Password);
    if (r != ReadResult::Ok) {
        std::fprintf(err, "ERROR: %s: %s\n", Printable(command.Archive).c_str(),
                     Printable(reader.ErrorText()).c_str());
        return reader.Error();
    }
    if (command.Command == UnrarCommand::List)
        std::fprintf(out,
                     " Attributes      Size     Date    Time   Name\n"
                     "----------- ---------  ---------- -----  ----\n");

    ExitCode status = ExitCode::Ok;
    int matched = 0, errors = 0;
    if (command.Command == UnrarCommand::Test) {
        std::vector<VerifiedEntry> verified;
        TestCallbacks callbacks;
        callbacks.Wanted = [&](const ReaderEntry& e) { return Matches(command, e.Name); };
        callbacks.OnProgress = [&](uint64_t at) { progress.Update(at); };
        callbacks.OnStep = [&](const TestStep& step) {
            if (!step.IsEntry) {
                if (step.Result == ReadResult::End) {
                    progress.Complete();
                    return;
                }
                std::fprintf(err, "ERROR: %s\n", Printable(step.Text).c_str());
                status = Combine(status, step.Code);
                ++errors;
                return;
            }
            ++matched;
            progress.Update(step.Position);
            if (step.Result == ReadResult::Ok) {
                std::fprintf(out, "%-11s %-40s OK\n", Verb(command.Command),
                             Printable(step.Entry.Name).c_str());
                if (command.ListVerified) {
                    const ReaderEntry& e = step.Entry;
                    const char kind = e.IsDirectory ? 'D' : e.IsLink ? 'L' : 'F';
                    verified.push_back(
                        {kind, e.IsDirectory ? 0 : e.UnpackedSize, step.DataCrc, e.Name});
                }
                return;
            }
            std::fprintf(err, "%s: %s\n", step.Result == ReadResult::Warning ? "WARNING" : "ERROR",
                         Printable(step.Text).c_str());
            status = Combine(status, step.Code);
            if (step.Result != ReadResult::Warning) ++errors;
        };
        TestEntries(reader, input, threads, callbacks);
        const ExitCode code = Summary(command, status, matched, errors, out, err);
        if (command.ListVerified && code == ExitCode::Ok && errors == 0)
            PrintVerified(verified, out);
        return code;
    }
    ReaderEntry e;
    for (;;) {
        r = reader.Next(e);
        if (r == ReadResult::End) {
            if (showProgress) progress.Complete();
            break;
        }
        if (r != ReadResult::Ok) {
            std::fprintf(err, "ERROR: %s\n", Printable(reader.ErrorText()).c_str());
            status = Combine(status, reader.Error());
            ++errors;
            break;
        }
        if (!Matches(command, e.Name)) continue;
        ++matched;
        const std::string shown = Printable(e.Name);
        if (command.Command == UnrarCommand::List) {
            std::fprintf(out, " %-10s %9llu  %s  %s\n", e.IsDirectory ? "D" : "A",
                         static_cast<unsigned long long>(e.IsDirectory ? 0 : e.UnpackedSize),
                         Date(e).c_str(), shown.c_str());
            continue;
        }
        const std::string outName =
            command.Command == UnrarCommand::ExtractFlat ? ExtractFileName(e.Name) : e.Name;
        const auto createFailed = [&](const std::string& text) {
            std::fprintf(err, "ERROR: %s\n", Printable(text).c_str());
            status = Combine(status, ExitCode::Create);
            ++errors;
        };
        const auto nameTaken = [&] {
            std::fprintf(err, "WARNING: %s exists, not overwritten (-o+ replaces it)\n",
                         Printable(outName).c_str());
            status = Combine(status, ExitCode::Warning);
        };
        PendingFile file;
        if (extracting && e.IsDirectory) {
            // The entry is checked first: a folder entry that carries data is damage.
            r = reader.ReadData(nullptr);
            if (r == ReadResult::Ok) {
                if (command.Command == UnrarCommand::Extract && !target.MakeDirectory(outName))
                    createFailed(target.ErrorText());
                continue;
            }
        } else {
            if (extracting && e.IsStored() && !e.IsLink) {
                // Otherwise ReadData below reports the entry without anything being created.
                const ExtractTarget::Start start = target.BeginFile(outName, file);
                if (start == ExtractTarget::Start::Exists) {
                    nameTaken();
                    continue;
                }
                if (start == ExtractTarget::Start::Failed) {
                    createFailed(target.ErrorText());
                    continue;
                }
            }
            std::function<bool(const uint8_t*, size_t)> sink;
            if (file.Fd() >= 0) {
                const int fd = file.Fd();
                sink = [fd](const uint8_t* p, size_t n) { return WriteAll(fd, p, n); };
            }
            r = reader.ReadData(sink);
            if (file.Fd() >= 0 && (r == ReadResult::Ok || r == ReadResult::Warning)) {
                // Only a file whose checksum matched gets its name.
                const PendingFile::Placed placed = file.Commit(e.HasMtime, e.Mtime);
                if (placed == PendingFile::Placed::NameTaken) {
                    nameTaken();
                    continue;
                }
                if (placed != PendingFile::Placed::Yes) {
                    const std::string text =
                        "Cannot create " + outName + ": " + std::strerror(errno);
                    std::fprintf(err, "ERROR: %s\n", Printable(text).c_str());
                    status = Combine(status, placed == PendingFile::Placed::WriteFailed
                                                 ? ExitCode::Write
                                                 : ExitCode::Create);
                    ++errors;
                    continue;
                }
            }
        }
        progress.Update(input.Position());
        if (r == ReadResult::Ok) {
            std::fprintf(out, "%-11s %-40s OK\n", Verb(command.Command), shown.c_str());
            continue;
        }
        std::fprintf(err, "%s: %s\n", r == ReadResult::Warning ? "WARNING" : "ERROR",
                     Printable(reader.ErrorText()).c_str());
        status = Combine(status, reader.Error());
        if (r == ReadResult::Warning) continue;
        ++errors;
        if (r == ReadResult::Fatal) break;
    }
    return Summary(command, status, matched, errors, out, err);
}

}  // namespace qolt
