/*
 * Builds the two yes-or-no questions asked after a fix; the names are inserted as given, so the
 * caller prepares them for display.
 */
#include "AfterFixQuestions.h"

namespace qolt {

std::string PutInPlaceQuestion(std::string_view folderName, std::string_view keptName) {
    const std::string name(folderName);
    const std::string kept(keptName);
    return "要用修正后的照片替换原来的照片文件夹吗？原来的文件夹改名为“" + kept +
           "”保留，不会删除；修正后的照片放到“" + name + "”，然后检查并压包，生成“" + name +
           ".uif”。";
}

std::string CheckCorrectedQuestion() {
    return "要现在检查并压包修正后的照片文件夹吗？";
}

}  // namespace qolt
