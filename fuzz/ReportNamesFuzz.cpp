// Arbitrary file names through the checks' entries, the text conversions and
// the report with its colouring. Input: names separated by NULs (the one byte
// a name cannot hold); the first byte picks the pack outcome.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check/PhotoChecks.h"
#include "platform/Text.h"
#include "run-model/CheckSession.h"
#include "run-model/MemoryReportView.h"
#include "run-model/PackOutcome.h"
#include "run-model/WriteReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    qolt::CheckSession session;
    qolt::ResetSession(session);
    size_t from = 0;
    for (;;) {
        const size_t end = input.find('\0', from);
        const std::string_view name = input.substr(from, end - from);
        // A folder that does not exist: every name fails its type or read check.
        const std::string path = "/nonexistent-photopack-fuzz/" + std::string(name);
        if (!qolt::CheckTypeReadable(session, path)) ++session.FailCount;
        if (end == std::string_view::npos) break;
        from = end + 1;
    }
    // A conversion round trip is stable after the first step.
    const std::string once = qolt::Utf16ToUtf8(qolt::Utf8ToUtf16(input));
    if (qolt::Utf16ToUtf8(qolt::Utf8ToUtf16(once)) != once) abort();

    qolt::PackOutcome outcome;
    outcome.Result = static_cast<qolt::PackResult>(data[0] % 3);
    outcome.ArchivePath = "/photos/batch.uif";
    qolt::MemoryReportView view;
    qolt::WriteReport(session, outcome, view);
    const std::string text = view.Text();
    if (view.SelectionStart() + view.SelectionLength() > text.size()) abort();
    if (session.FailCount > 0 && text.find("检查不通过：") == std::string::npos) abort();
    return 0;
}
