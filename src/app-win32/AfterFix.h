#pragma once

#include <windows.h>

#include <string>

#include "fix/FixPhotos.h"
#include "run-front/AfterFixChoice.h"

namespace qolt {

class ErrorBox;
class QuestionBox;

// A fix's summary in the window's boxes, then what the operator chooses: the
// corrected photos put in the original's place (the original kept as
// <folder>_原始), or the corrected folder checked as it is.
[[nodiscard]] AfterFixChoice AnswerFixSummary(HWND owner, const std::wstring& title,
                                              QuestionBox& question, ErrorBox& box,
                                              const FixResult& result);

}  // namespace qolt
