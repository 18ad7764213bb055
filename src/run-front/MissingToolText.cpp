/*
 * Builds the text for a missing tool: its file and folder in Chinese, then the resource name on an
 * English line.
 */
#include "MissingToolText.h"

namespace qolt {

std::string MissingToolText(std::string_view fileName, std::string_view directory,
                            std::string_view resourceName) {
    return "找不到工具 " + std::string(fileName) + "，它应在文件夹 " + std::string(directory) +
           " 中。\nResource " + std::string(resourceName) + " not found";
}

}  // namespace qolt
