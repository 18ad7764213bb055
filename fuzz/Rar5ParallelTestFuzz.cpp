// The parallel test against the sequential one on arbitrary bytes, with the
// seeds' password: every step, verdict and text must be the same. Small
// pieces, so that mutations land on piece boundaries.
#include <cstdlib>
#include <string>
#include <vector>

#include "ArchiveInput.h"
#include "ReadWholeArchive.h"
#include "TestEntries.h"

namespace {

std::vector<std::string> Steps(const uint8_t* data, size_t size, unsigned threads) {
    static qolt::KeyCache keys(1 << 16, UINT64_MAX);
    std::vector<std::string> steps;
    qolt::MemoryInput input(data, size);
    qolt::Rar5Reader reader(input, &keys);
    if (reader.Open(qolt::fuzz::SeedPassword) != qolt::ReadResult::Ok) return steps;
    qolt::TestCallbacks callbacks;
    callbacks.OnStep = [&](const qolt::TestStep& step) {
        std::string line = step.IsEntry ? step.Entry.Name : "(end)";
        line += ' ';
        line += std::to_string(static_cast<int>(step.Result));
        line += ' ';
        line += std::to_string(step.Position);
        if (step.Result != qolt::ReadResult::Ok && step.Result != qolt::ReadResult::End)
            line += ' ' + std::to_string(static_cast<int>(step.Code)) + ' ' + step.Text;
        steps.push_back(line);
    };
    qolt::TestEntries(reader, input, threads, callbacks, 64);
    return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Steps(data, size, 1) != Steps(data, size, 3)) abort();
    return 0;
}
