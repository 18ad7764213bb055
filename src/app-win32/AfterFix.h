#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "fix/FixPhotos.h"

namespace qolt {

class ErrorBox;
class QuestionBox;

// A fix's summary, then what the operator chooses: the corrected photos put in
// the original's place (the original kept as <folder>_原始), or the corrected
// folder checked as it is. The folder to check and pack next, none when
// declined, when nothing was corrected, or when the swap was refused (its
// reason shown, nothing moved).
std::optional<std::string> AnswerFixSummary(HWND owner, const std::wstring& title,
                                            QuestionBox& question, ErrorBox& box,
                                            const FixResult& result);

}  // namespace qolt
