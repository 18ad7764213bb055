/*
 * Wires the unseen choice logic to the window: ChooseAfterFix decides what to ask and report, and
 * the two callbacks open the boxes over owner.
 */
#include "AfterFix.h"

#include "FolderPicker.h"
#include "ReportCommands.h"

namespace qolt {

AfterFixChoice AnswerFixSummary(HWND owner, const std::wstring& title, QuestionBox& question,
                                ErrorBox& box, const FixResult& result) {
    return ChooseAfterFix(
        result, WindowSafeName,
        [&](const std::string& text) { return question.Ask(owner, title, text); },
        [&](const std::string& text) { box.Show(owner, title, text); });
}

}  // namespace qolt
