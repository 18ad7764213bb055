/*
 * Turns a finished fix into the operator's next step by way of the ask and tell callbacks, so it
 * shows nothing and moves no files itself. Without an output folder the summary is only told, and
 * the default choice goes back with both paths empty.
 */
#include "AfterFixChoice.h"

#include "AfterFixQuestions.h"
#include "fix/PutInPlace.h"
#include "platform/Path.h"

namespace qolt {

AfterFixChoice ChooseAfterFix(const FixResult& result, const ShowName& showName,
                              const std::function<bool(const std::string&)>& ask,
                              const std::function<void(const std::string&)>& tell) {
    std::string summary = FixSummaryText(result, showName);
    while (!summary.empty() && summary.back() == '\n') summary.pop_back();
    AfterFixChoice choice;
    if (result.OutputFolder.empty()) {
        tell(summary);
        return choice;
    }
    // The paths are stored as they are; showName shapes only the text shown.
    choice.Folder = WithoutTrailingSlashes(result.Folder);
    choice.Corrected = WithoutTrailingSlashes(result.OutputFolder);
    // The exam system expects the archive named after the site's own folder.
    const std::string offer =
        PutInPlaceQuestion(showName(ExtractFileName(choice.Folder)),
                           showName(ExtractFileName(OriginalFolderName(choice.Folder))));
    // The second question is put only after a no to the first; two refusals leave Next at Nothing,
    // with both paths filled in.
    if (ask(summary + "\n\n" + offer))
        choice.Next = AfterFixChoice::Step::PutInPlace;
    else if (ask(summary + "\n\n" + CheckCorrectedQuestion()))
        choice.Next = AfterFixChoice::Step::CheckCorrected;
    return choice;
}

}  // namespace qolt
