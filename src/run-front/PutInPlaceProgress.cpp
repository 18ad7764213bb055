/*
 * Builds the line from one choice: an empty folder name selects the replacing text, any other the
 * waiting text, both followed by the time taken.
 */
#include "PutInPlaceProgress.h"

#include "run-model/DurationText.h"

namespace qolt {

std::string PutInPlaceLineText(std::string_view shownHeldFolder, std::chrono::nanoseconds elapsed) {
    const std::string doing = shownHeldFolder.empty()
                                  ? std::string("正在用修正后的照片替换原来的文件夹")
                                  : "正在等待别的程序关闭文件夹 " + std::string(shownHeldFolder);
    return doing + "：已用 " + DurationText(elapsed);
}

}  // namespace qolt
