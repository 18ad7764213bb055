#include "AfterFix.h"

#include "FolderPicker.h"
#include "ReportCommands.h"
#include "fix/FixSummary.h"
#include "fix/PutInPlace.h"
#include "platform/Path.h"
#include "run-front/AfterFixQuestions.h"

namespace qolt {

std::optional<std::string> AnswerFixSummary(HWND owner, const std::wstring& title,
                                            QuestionBox& question, ErrorBox& box,
                                            const FixResult& result) {
    std::string summary = FixSummaryText(result, WindowSafeName);
    while (!summary.empty() && summary.back() == '\n') summary.pop_back();
    if (result.OutputFolder.empty()) {
        box.Show(owner, title, summary);
        return std::nullopt;
    }
    // The exam system expects the archive named after the site's own folder.
    const std::string folder = WithoutTrailingSlashes(result.Folder);
    const std::string offer =
        PutInPlaceQuestion(WindowSafeName(ExtractFileName(folder)),
                           WindowSafeName(ExtractFileName(OriginalFolderName(folder))));
    if (question.Ask(owner, title, summary + "\n\n" + offer)) {
        const PutInPlaceResult placed =
            PutCorrectedInPlace(folder, WithoutTrailingSlashes(result.OutputFolder));
        if (!placed.Done) {
            box.Show(owner, title, PutInPlaceReason(placed, WindowSafeName));
            return std::nullopt;
        }
        return folder;
    }
    if (question.Ask(owner, title, summary + "\n\n" + CheckCorrectedQuestion()))
        return result.OutputFolder;
    return std::nullopt;
}

}  // namespace qolt
