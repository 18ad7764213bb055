#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace qolt {

// Where putting the corrected photos in place stands, on its way from the worker
// to the window.
struct PutInPlaceProgress {
    // The folder another program holds open, which a rename waits for; empty
    // while nothing is waited for.
    std::string HeldFolder;
};

// The progress line meanwhile: "正在用修正后的照片替换原来的文件夹：已用 1 秒", or,
// while another program holds a folder open (its name as it may be shown),
// "正在等待别的程序关闭文件夹 第一批：已用 3 秒".
[[nodiscard]] std::string PutInPlaceLineText(std::string_view shownHeldFolder,
                                             std::chrono::nanoseconds elapsed);

}  // namespace qolt
