/*
 * Builds the message for a tool that could not be written: a sentence naming the tool, the
 * system's words in full-width brackets, the advice for the problem, then the path on a line of
 * its own. The advice is picked by a switch and always ends with its own full stop, so the parts
 * join without further punctuation.
 */
#include "ToolWriteText.h"

namespace qolt {
namespace {

std::string WhatToDo(ToolWriteProblem problem) {
    switch (problem) {
        case ToolWriteProblem::Denied:
            return "程序文件夹不允许写入（例如装在 Program Files 中而当前用户不是管理员）。"
                   "请让管理员重新安装本程序，或把整个程序文件夹复制到可以写入的位置"
                   "（如“文档”或 U 盘）后从那里启动。";
        case ToolWriteProblem::Quarantined:
            return "杀毒软件阻止或隔离了这个工具。请在杀毒软件中恢复它，"
                   "把程序文件夹加入信任列表，然后重新启动本程序。";
        case ToolWriteProblem::InUse:
            return "文件正被其他程序占用（常见于杀毒软件正在扫描）。"
                   "请稍等片刻后重新启动本程序；如果一直如此，请检查杀毒软件。";
        case ToolWriteProblem::DiskFull:
            return "磁盘空间不足。请腾出空间后重新启动本程序。";
        case ToolWriteProblem::ReadOnlyMedium:
            return "程序所在的磁盘是只读的（如写保护的 U 盘或光盘）。"
                   "请把整个程序文件夹复制到可以写入的位置后从那里启动。";
        // Leaves the switch for the general advice below, which also answers a value outside the
        // enumerators.
        case ToolWriteProblem::Other:
            break;
    }
    return "请让管理员重新安装本程序。";
}

}  // namespace

std::string ToolWriteText(ToolWriteProblem problem, std::string_view fileName,
                          std::string_view path, std::string_view systemMessage) {
    std::string text = "无法把工具 " + std::string(fileName) + " 写入程序的 bin 文件夹";
    if (!systemMessage.empty()) text += "（" + std::string(systemMessage) + "）";
    text += "。" + WhatToDo(problem) + "\n文件：" + std::string(path);
    return text;
}

}  // namespace qolt
