/*
 * Joins a clause for each count above zero, then the fixed question. With both counts at zero,
 * nothing would stand before its opening 。
 */
#include "FixOfferText.h"

namespace qolt {

std::string FixOfferText(int failCount, int warnCount) {
    std::string found;
    if (failCount > 0) found = "有 " + std::to_string(failCount) + " 个文件未通过检查";
    if (warnCount > 0) {
        if (!found.empty()) found += "，";
        found += "有 " + std::to_string(warnCount) + " 个文件比例不符";
    }
    return found +
           "。要修正照片吗？\n\n修正后的照片另存到所选文件夹旁的新文件夹，原来的照片不会改动。";
}

}  // namespace qolt
