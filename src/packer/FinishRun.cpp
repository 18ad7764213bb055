/*
 * Runs the pack step and then writes the report, in that order because the report includes the
 * outcome. The shorter overload only fills in the program directory.
 */
#include "FinishRun.h"

#include "PackStep.h"
#include "platform/Program.h"
#include "run-model/WriteReport.h"

namespace qolt {

PackOutcome FinishRun(const CheckSession& session, const std::string& folder, ReportView& view) {
    return FinishRun(session, folder, view, ProgramDirectory());
}

PackOutcome FinishRun(const CheckSession& session, const std::string& folder, ReportView& view,
                      const std::string& programDir) {
    const PackOutcome outcome = RunPackStep(session, folder, programDir);
    WriteReport(session, outcome, view);
    return outcome;
}

}  // namespace qolt
