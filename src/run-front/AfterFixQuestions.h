#pragma once

#include <string>
#include <string_view>

namespace qolt {

// After a fix's summary, the offer to put the corrected photos in the
// original's place, naming the folder as the exam system will see it and the
// name the original keeps ("…改名为“第一批_原始”保留…生成“第一批.uif”。").
std::string PutInPlaceQuestion(std::string_view folderName, std::string_view keptName);

// Declined, the offer to check and pack the corrected folder as it is.
std::string CheckCorrectedQuestion();

}  // namespace qolt
