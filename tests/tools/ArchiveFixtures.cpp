/*
 * Builds archives in memory and reads them back, so that tests need no files. WriteArchive drives
 * Rar5Writer into a MemorySink and returns the bytes. TestArchive and TestSteps open such bytes
 * with Rar5Reader; the former walks the entries itself, the latter hands the reader to TestEntries
 * and records the reported steps as text. Writer failures throw, while reader failures become part
 * of the returned result.
 */
#include "ArchiveFixtures.h"

#include <zlib.h>

#include <stdexcept>

#include "OutputSink.h"
#include "TempDir.h"
#include "TestEntries.h"

namespace qolt::test {

std::string WriteArchive(const WriterOptions& options, const std::vector<FixtureFile>& files,
                         RandomSource& random, bool streamed) {
    MemorySink sink;
    Rar5Writer writer(sink, random);
    if (!writer.Begin(options)) throw std::runtime_error(writer.ErrorText());
    for (const FixtureFile& f : files) {
        EntryInfo info{f.Name, false, f.Data.size(), 1700000000};
        if (streamed) {
            // WriteData takes a pointer to mutable bytes, so it works on a copy and the caller's
            // fixture stays as it was.
            std::string copy = f.Data;
            bool ok = writer.BeginFile(info);
            // Odd pieces, so that partial blocks carry over.
            for (size_t i = 0; ok && i < copy.size(); i += 7)
                ok = writer.WriteData(reinterpret_cast<uint8_t*>(copy.data()) + i,
                                      std::min<size_t>(7, copy.size() - i));
            if (!ok || !writer.EndFile()) throw std::runtime_error(writer.ErrorText());
            continue;
        }
        StoredData data;
        data.DataIv = writer.Keys() ? writer.NewIv() : Iv{};
        data.Size = f.Data.size();
        data.Bytes.assign(f.Data.begin(), f.Data.end());
        // The CRC has to be taken here, over the plain data, because padding and encryption below
        // change the same buffer.
        data.Crc = static_cast<uint32_t>(crc32_z(0, data.Bytes.data(), data.Bytes.size()));
        if (writer.Keys()) {
            // Rounds up to whole AES blocks with zeros: 20 bytes become 32, 16 stay 16 and 0 stay
            // 0. data.Size keeps the unpadded length.
            data.Bytes.resize((data.Bytes.size() + 15) / 16 * 16, 0);
            AesCbc aes;
            aes.StartEncrypt(writer.Keys()->Key, data.DataIv);
            aes.Update(data.Bytes.data(), data.Bytes.data(), data.Bytes.size());
        }
        if (!writer.AddStored(info, data)) throw std::runtime_error(writer.ErrorText());
    }
    if (!writer.Finish()) throw std::runtime_error(writer.ErrorText());
    return sink.Data();
}

TestOutcome TestArchive(const std::string& bytes, const std::string& password, KeyCache* keys) {
    TestOutcome out;
    MemoryInput input(bytes.data(), bytes.size());
    Rar5Reader reader(input, keys);
    ReadResult r = reader.Open(password);
    if (r != ReadResult::Ok) {
        out.Code = reader.Error();
        out.Errors.push_back(reader.ErrorText());
        return out;
    }
    ReaderEntry e;
    for (;;) {
        r = reader.Next(e);
        if (r == ReadResult::End) break;
        // When the next entry cannot be read there is nothing to continue from, so the walk ends
        // with what was gathered so far.
        if (r != ReadResult::Ok) {
            out.Code = Combine(out.Code, reader.Error());
            out.Errors.push_back(reader.ErrorText());
            break;
        }
        // Listed before its data is read, so a damaged entry appears in Listed but not in
        // Verified.
        out.Listed.push_back(e.Name);
        // Collected per entry and kept only after an Ok result. Partial data of a failed entry is
        // dropped, and Verified and Contents stay in step index by index.
        std::string content;
        r = reader.ReadData([&](const uint8_t* p, size_t n) {
            content.append(reinterpret_cast<const char*>(p), n);
            return true;
        });
        if (r == ReadResult::Ok) {
            out.Verified.push_back(e.Name);
            out.Contents.push_back(content);
            continue;
        }
        out.Code = Combine(out.Code, reader.Error());
        out.Errors.push_back(reader.ErrorText());
        // Other failures concern this entry's data alone, so the loop goes on and a later good
        // entry can still verify.
        if (r == ReadResult::Fatal) break;
    }
    return out;
}

std::vector<std::string> TestSteps(const std::string& bytes, const std::string& password,
                                   unsigned threads, KeyCache* keys, uint64_t pieceSize) {
    std::vector<std::string> steps;
    MemoryInput input(bytes.data(), bytes.size());
    Rar5Reader reader(input, keys);
    const ReadResult opened = reader.Open(password);
    if (opened != ReadResult::Ok) {
        // An archive that fails to open never reaches TestEntries, so this single line is the
        // whole result.
        steps.push_back("open " + std::to_string(static_cast<int>(reader.Error())) + " " +
                        reader.ErrorText());
        return steps;
    }
    TestCallbacks callbacks;
    callbacks.OnStep = [&](const TestStep& step) {
        std::string line = step.IsEntry ? "entry " + step.Entry.Name : "end";
        line += " result " + std::to_string(static_cast<int>(step.Result)) + " at " +
                std::to_string(step.Position);
        // The end carries no verdict of its own.
        if (step.Result != ReadResult::Ok && step.Result != ReadResult::End)
            line += " code " + std::to_string(static_cast<int>(step.Code)) + " " + step.Text;
        steps.push_back(line);
    };
    TestEntries(reader, input, threads, callbacks, pieceSize);
    return steps;
}

}  // namespace qolt::test
