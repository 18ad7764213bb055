/*
 * Keeps what a finished run leaves behind and derives from it what the report's menu offers:
 * ShownRunOf copies the result, ActionsOn weighs it against the session's counts and a run in
 * progress, and ReportMenuCommands turns the answers into entries.
 */
#include "ShownRun.h"

namespace qolt {

ShownRun ShownRunOf(const CheckAndPackResult& result) {
    ShownRun run;
    run.Shown = true;
    run.Folder = result.Folder;
    run.Outcome = result.Outcome;
    run.Cancelled = result.Cancelled;
    run.FolderMissing = result.FolderMissing;
    return run;
}

ReportActions ActionsOn(const ShownRun& run, const CheckSession& session, bool running) {
    ReportActions actions;
    // The other two actions build on this one, so a run in progress switches off all three.
    actions.HasReport = run.Shown && !running;
    actions.CanFix = actions.HasReport && !run.Cancelled && !run.FolderMissing &&
                     (session.FailCount > 0 || session.WarnCount > 0);
    // The path is tested too, as the archive's menu entries are of no use without one.
    actions.HasArchive = actions.HasReport && run.Outcome.Result == PackResult::Succeeded &&
                         !run.Outcome.ArchivePath.empty();
    return actions;
}

std::vector<ReportCommand> ReportMenuCommands(const ReportActions& actions) {
    std::vector<ReportCommand> commands;
    // A packed run with warnings gets all four commands; while another run is going the list is
    // empty.
    if (actions.CanFix) commands.push_back(ReportCommand::Fix);
    if (actions.HasArchive) {
        commands.push_back(ReportCommand::OpenFolder);
        commands.push_back(ReportCommand::CopyPath);
    }
    if (actions.HasReport) commands.push_back(ReportCommand::SaveReport);
    return commands;
}

const char* ReportCommandText(ReportCommand command) {
    switch (command) {
        case ReportCommand::Fix:
            return "修正照片…";
        case ReportCommand::OpenFolder:
            return "打开所在文件夹";
        case ReportCommand::CopyPath:
            return "复制路径";
        case ReportCommand::SaveReport:
            return "保存报告…";
    }
    return "";
}

}  // namespace qolt
