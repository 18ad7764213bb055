#pragma once

#include <string>
#include <vector>

#include "run-model/CheckSession.h"
#include "run-model/PackOutcome.h"
#include "run-model/ReportView.h"

namespace qolt::bench {

// A session whose failure block holds entries entries, made by the real checks
// on names with a wrong extension (no file is opened).
CheckSession MakeFailureSession(int entries);

// What WriteReport adds to a view, call by call, so that a baseline can add the
// same text without colouring it.
class RecordingView : public ReportView {
  public:
    void Clear() override { Lines.clear(); }
    void AddLine(std::string_view text) override { Lines.emplace_back(text); }
    std::string Text() const override;
    void ColourRange(size_t, size_t, Rgb) override {}

    std::vector<std::string> Lines;
};

std::vector<std::string> ReportLines(const CheckSession& session, const PackOutcome& outcome);

}  // namespace qolt::bench
