#include "CheckAndPack.h"

#include "check/ScanFolder.h"
#include "packer/PackStep.h"

namespace qolt {

CheckAndPackResult CheckAndPack(const CheckAndPackRequest& request) {
    CheckAndPackResult result;
    ResetSession(result.Session);
    ScanOptions options;
    options.Control = request.Control;
    options.Workers = request.CheckWorkers;
    const ScanResult scan = ScanFolder(result.Session, request.Folder, options);
    result.Folder = scan.Folder;
    if (!scan.Listed) {
        result.FolderMissing = true;
        result.Outcome.Reason = "所选文件夹不存在或无法读取：" + request.Folder;
        return result;
    }
    if (scan.Cancelled) {
        result.Cancelled = true;
        result.Outcome.Result = PackResult::Failed;
        result.Outcome.Reason = "已取消：检查未完成，程序未对所选照片文件夹进行压包。";
        return result;
    }
    result.Outcome = RunPackStep(result.Session, scan.Folder, request.ProgramDir);
    return result;
}

}  // namespace qolt
