#pragma once

#include <string>

namespace qolt {

// The offer after a run with failures or warnings, naming what the check found:
// "有 2 个文件未通过检查，有 1 个文件比例不符。要修正照片吗？…".
[[nodiscard]] std::string FixOfferText(int failCount, int warnCount);

}  // namespace qolt
