/*
 * Builds a session of failures by running made-up paths through ClassifyPhoto, and records a
 * report's lines by passing WriteReport a view that only stores them.
 */
#include "FailureReport.h"

#include <cstdio>

#include "check/PhotoChecks.h"
#include "run-model/WriteReport.h"

namespace qolt::bench {

CheckSession MakeFailureSession(int entries) {
    CheckSession session;
    char path[64];
    for (int i = 0; i < entries; ++i) {
        // For i = 7 the path is /absent/211107000000007.png.
        std::snprintf(path, sizeof path, "/absent/%02d%04d%09d.png", 20 + i % 6, 1100 + i % 5400,
                      i);
        ClassifyPhoto(session, path);
    }
    return session;
}

std::string RecordingView::Text() const {
    std::string text;
    for (const auto& line : Lines) text.append(line).append("\r\n");
    return text;
}

std::vector<std::string> ReportLines(const CheckSession& session, const PackOutcome& outcome) {
    RecordingView recorder;
    WriteReport(session, outcome, recorder);
    return recorder.Lines;
}

}  // namespace qolt::bench
