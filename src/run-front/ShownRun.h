#pragma once

#include <string>
#include <vector>

#include "packer/CheckAndPack.h"
#include "run-model/CheckSession.h"
#include "run-model/PackOutcome.h"

namespace qolt {

// What the report in a window stands for, as its menu and its offers need it.
struct ShownRun {
    bool Shown = false;
    std::string Folder;  // as the check used it, ending with the delimiter
    PackOutcome Outcome;
    bool Cancelled = false;
    bool FolderMissing = false;
    bool Fixable = false;  // the report lists something the fix could correct
};

// The run a finished check-and-pack leaves in the view; whether it is Fixable
// comes later, from its scan.
[[nodiscard]] ShownRun ShownRunOf(const CheckAndPackResult& result);

// What the report's menu and the offers may act on now.
struct ReportActions {
    bool HasReport = false;   // the report stands for a run that has ended
    bool CanFix = false;      // it lists failures or warnings of a folder still there
    bool HasArchive = false;  // that run packed
};
[[nodiscard]] ReportActions ActionsOn(const ShownRun& run, const CheckSession& session,
                                      bool running);

// The window's own entries in the report's menu, after the view's.
enum class ReportCommand { Fix, OpenFolder, CopyPath, SaveReport };
// In the menu's order, as the actions allow them.
[[nodiscard]] std::vector<ReportCommand> ReportMenuCommands(const ReportActions& actions);
const char* ReportCommandText(ReportCommand command);

}  // namespace qolt
