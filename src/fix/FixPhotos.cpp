/*
 * Makes corrected copies of a folder's photos in a new folder beside it. FixPhotos lists the
 * folder, settles the output names, makes the output folder and starts a FixRun, whose workers
 * take photos by index. A photo is copied, renamed or encoded anew, and succeeds when the written
 * file passes the check. Then the skipped names are carried over; after a cancel, or when no photo
 * succeeded, the written copies are removed instead. The candidates and Result.Photos keep the
 * same order, so an index means the same photo in both.
 */
#include "FixPhotos.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "CorrectPhoto.h"
#include "FixFolder.h"
#include "FixNames.h"
#include "ImageLibrary.h"
#include "PhotoFiles.h"
#include "Utf8Paths.h"
#include "check/JpegStructure.h"
#include "check/PhotoChecks.h"
#include "check/ReadJpegHeader.h"
#include "log/qoltLogger.h"
#include "platform/Path.h"
#include "platform/PathStatus.h"
#include "run-model/CheckEntry.h"

namespace qolt {
namespace {

// A source larger than this is no photo of a face; it would only tie up memory.
constexpr uint64_t MaxSourceBytes = 100 * 1024 * 1024;
// Each worker holds one photo and its decoder; more than this buys nothing.
constexpr unsigned MaxWorkers = 32;

// The first four are errors of a whole run, the others the reason for a single photo.
constexpr char FolderUnreadable[] = "文件夹不存在或无法读取";
constexpr char RootFolder[] = "不能修正根目录中的相片";
constexpr char NoPhotos[] = "文件夹中没有相片";
constexpr char FolderNotMade[] = "无法在所选文件夹旁建立新文件夹";
constexpr char Unreadable[] = "无法读取文件";
constexpr char SourceTooLarge[] = "文件太大（超过100MB），无法处理";
constexpr char NotWritten[] = "无法写入新文件夹";
constexpr char StillFails[] = "修正后仍未通过检查";
constexpr char Unexpected[] = "处理时出错";
constexpr char Incomplete[] = "文件不完整（照片数据被截断）";

// A listed file waiting for a worker. Size weighs it in the progress; it is 0 for anything but a
// regular file, or when it cannot be read.
struct Candidate {
    std::string Name;
    uint64_t Size = 0;
};

// Asked of the source and again of the written copy, so the check's verdict on the file decides,
// not the encoder's success.
bool PassesCheck(const std::string& path) {
    return JudgePhoto(path).Verdict == CheckVerdict::Passed;
}

// One run over the candidates. Next hands out indices, and a worker writes only to the entry of
// Result.Photos it drew, so that vector needs no lock but must not be resized meanwhile. Progress
// is guarded by ProgressMutex once threads exist. The request and the result are held by reference
// and must outlive the run.
class FixRun {
  public:
    FixRun(const FixRequest& request, FixResult& result, std::vector<Candidate> candidates)
        : Request(request),
          Library(request.Library ? *request.Library : PhotoImageLibrary()),
          Result(result),
          Candidates(std::move(candidates)) {}

    void Run(unsigned workers) {
        Progress.FilesTotal = Candidates.size();
        for (const Candidate& candidate : Candidates) Progress.BytesTotal += candidate.Size;
        // No other thread runs yet, so this report needs no lock.
        Request.Control.Report(Progress);
        std::vector<std::thread> threads;
        // The calling thread works too, so counting starts at 1: four workers mean three new
        // threads, one worker means none.
        for (unsigned i = 1; i < workers; ++i) threads.emplace_back([this] { Work(); });
        Work();
        for (std::thread& thread : threads) thread.join();
    }

    bool Cancelled() const { return WasCancelled.load(); }

  private:
    void Work() {
        for (;;) {
            if (Request.Control.Cancelled()) {
                // A cancel after the last photo was taken stops nothing.
                if (Next.load() < Candidates.size()) WasCancelled = true;
                return;
            }
            // The atomic step gives an index to one worker alone. Drawing an index past the end is
            // how a worker learns that the list is used up.
            const size_t index = Next.fetch_add(1);
            if (index >= Candidates.size()) return;
            FixedPhoto& photo = Result.Photos[index];
            // A reason set by AssignOutputNames means there is no usable output name: the photo is
            // passed over but still counted below, so that the progress reaches its total.
            if (photo.Reason.empty()) {
                // The worker's edge: a bug or memory running out costs this photo only,
                // and its reason goes to the run log.
                try {
                    FixOne(index, photo);
                } catch (const std::exception& error) {
                    photo.Outcome = FixOutcome::NotFixed;
                    photo.Reason = Unexpected;
                    RunLog().LogWriteTo(LogOutputFile, LogLevelErr,
                                        "FixPhoto File:[%s], Message:[%s]",
                                        {Result.Folder + "/" + photo.Name, error.what()});
                    RunLog().Flush();
                }
            }
            // Reporting under the lock delivers the counts one at a time and in rising order.
            std::lock_guard lock(ProgressMutex);
            ++Progress.FilesDone;
            Progress.BytesDone += Candidates[index].Size;
            Request.Control.Report(Progress);
        }
    }

    // Writes bytes under the photo's output name; true when the written file
    // passes the check. A file that does not pass is removed again.
    bool WriteChecked(size_t index, FixedPhoto& photo, std::string_view bytes) {
        // The index keeps the temporary names of workers apart, as they write into the same folder
        // at once.
        const std::string temp = ".photopack-fix-" + std::to_string(index) + ".part";
        if (WriteNewFile(Result.OutputFolder, photo.OutputName, temp, bytes,
                         Result.Folder + "/" + photo.Name) != 0) {
            photo.Reason = NotWritten;
            return false;
        }
        const std::string written = Result.OutputFolder + "/" + photo.OutputName;
        if (PassesCheck(written)) return true;
        RemoveFile(written);
        photo.Reason = StillFails;
        return false;
    }

    // Tries the mildest remedy first: the same bytes under the same name, then the same bytes
    // under a new name, and only then a new encoding. A path that fails leaves its cause in
    // Reason.
    void FixOne(size_t index, FixedPhoto& photo) {
        const std::string source = Result.Folder + "/" + photo.Name;
        std::string bytes;
        switch (ReadWholeFile(source, MaxSourceBytes, bytes)) {
            case ReadStatus::Read:
                break;
            case ReadStatus::Unreadable:
                photo.Reason = Unreadable;
                return;
            case ReadStatus::TooLarge:
                photo.Reason = SourceTooLarge;
                return;
        }
        // A JPEG cut short has lost part of its picture: no copy of it can be right.
        if (bytes.starts_with("\xFF\xD8") &&
            !ReachesEndOfImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
            photo.Reason = Incomplete;
            return;
        }
        if (PassesCheck(source)) {
            // A source that passes ends here even when its copy fails; the reason then comes from
            // WriteChecked and no new encoding is tried.
            if (WriteChecked(index, photo, bytes)) Succeed(photo, FixOutcome::Copied, bytes);
            return;
        }
        // A good JPEG under a wrong name needs only the new name, not a new encoding.
        if (photo.OutputName != photo.Name && bytes.starts_with("\xFF\xD8") &&
            bytes.size() <= MaxPhotoBytes && WriteChecked(index, photo, bytes)) {
            Succeed(photo, FixOutcome::Fixed, bytes);
            return;
        }
        const CorrectedPhoto corrected = CorrectPhoto(bytes, MaxPhotoBytes, Library);
        if (corrected.Jpeg.empty()) {
            photo.Reason = corrected.Problem;
            return;
        }
        // The renamed copy tried above may have left its reason here, which must not stay beside a
        // success.
        photo.Reason.clear();
        if (!WriteChecked(index, photo, corrected.Jpeg)) return;
        photo.Outcome = FixOutcome::Fixed;
        photo.Width = corrected.Width;
        photo.Height = corrected.Height;
        photo.Bytes = corrected.Jpeg.size();
        photo.Quality = corrected.Quality;
    }

    // For bytes written unchanged: the dimensions are read back from the written file, and stay as
    // they were if its header does not read. Quality is not touched, as nothing was encoded.
    void Succeed(FixedPhoto& photo, FixOutcome outcome, const std::string& bytes) {
        photo.Outcome = outcome;
        photo.Reason.clear();
        photo.Bytes = bytes.size();
        if (const auto size = ReadJpegHeader(Result.OutputFolder + "/" + photo.OutputName)) {
            photo.Width = size->Width;
            photo.Height = size->Height;
        }
    }

    const FixRequest& Request;
    const ImageLibrary& Library;
    FixResult& Result;
    const std::vector<Candidate> Candidates;
    std::atomic<size_t> Next{0};
    std::atomic<bool> WasCancelled{false};
    std::mutex ProgressMutex;
    RunProgress Progress;
};

// Output names, with clashes settled before any work: names that stay as
// they are come first, then renamed ones in name order. Two names that
// differ only in letter case clash too, as they do where the photos go.
void AssignOutputNames(FixResult& result) {
    // With a.bmp and a.JPG, the first pass takes the key A.JPG for the file that keeps its name;
    // a.bmp, though sorted earlier, then wants a.jpg, finds the key taken and gets a reason. Of
    // a.bmp and a.png alone, the first in order gets the name.
    std::set<std::string> taken;
    for (const std::string& name : result.CarriedOver) taken.insert(NameKey(name));
    for (FixedPhoto& photo : result.Photos) {
        photo.OutputName = CorrectedName(photo.Name);
        if (photo.OutputName == photo.Name) taken.insert(NameKey(photo.Name));
    }
    for (FixedPhoto& photo : result.Photos) {
        if (photo.OutputName == photo.Name) continue;
        // For example 考生证件编号.png would become 考生证件编号.jpg, a name the check leaves alone.
        if (IsSkippedName(photo.OutputName)) {
            photo.Reason = "改名为" + photo.OutputName + "后会被检查跳过";
        } else if (!taken.insert(NameKey(photo.OutputName)).second) {
            photo.Reason = "改名为" + photo.OutputName + "后会与另一个文件同名";
        }
    }
}

// Needs Photos with their outcomes still in place, since they tell which files were written.
void RemoveWritten(FixResult& result) {
    for (const FixedPhoto& photo : result.Photos)
        if (photo.Outcome != FixOutcome::NotFixed)
            RemoveFile(result.OutputFolder + "/" + photo.OutputName);
    for (const std::string& name : result.CarriedOver) RemoveFile(result.OutputFolder + "/" + name);
    // Only an empty folder goes: anything someone else put there stays.
    RemoveEmptyFolder(result.OutputFolder);
    result.OutputFolder.clear();
}

// Runs after the workers have finished, one file at a time, so a single temporary name is enough.
// A file that cannot be read or written moves to LeftOut, and CarriedOver ends up naming just what
// was copied.
void CarryOver(FixResult& result) {
    std::vector<std::string> carried;
    for (const std::string& name : result.CarriedOver) {
        std::string bytes;
        if (ReadWholeFile(result.Folder + "/" + name, MaxSourceBytes, bytes) == ReadStatus::Read &&
            WriteNewFile(result.OutputFolder, name, ".photopack-fix-carry.part", bytes,
                         result.Folder + "/" + name) == 0) {
            carried.push_back(name);
        } else {
            result.LeftOut.push_back(name);
        }
    }
    result.CarriedOver = std::move(carried);
}

}  // namespace

size_t FixResult::Count(FixOutcome outcome) const {
    return static_cast<size_t>(std::count_if(
        Photos.begin(), Photos.end(), [&](const FixedPhoto& p) { return p.Outcome == outcome; }));
}

FixResult FixPhotos(const FixRequest& request) {
    FixResult result;
    // Normalised before use, because the output folder's name is made by appending to this path,
    // which must not end in a slash.
    result.Folder = NormalFolder(request.Folder);
    if (IsFileSystemRoot(result.Folder)) {
        result.Error = RootFolder;
        return result;
    }

    std::vector<Candidate> candidates;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(FileSystemPath(result.Folder), ec), end;
         !ec && it != end; it.increment(ec)) {
        std::string name = Utf8String(it->path().filename());
        std::error_code statError;
        if (it->is_directory(statError)) {
            result.LeftOut.push_back(std::move(name));
        } else if (IsSkippedName(name)) {
            // Carried unchecked, so only a plain file with no other name, as the check
            // accepts it: a copy must not launder a link into a file the check would pass.
            const bool plain = it->is_regular_file(statError) && !it->is_symlink(statError) &&
                               it->hard_link_count(statError) == 1;
            (NameKey(name) == "THUMBS.DB" || !plain ? result.LeftOut : result.CarriedOver)
                .push_back(std::move(name));
        } else {
            const uint64_t size = it->is_regular_file(statError) ? it->file_size(statError) : 0;
            candidates.push_back({std::move(name), statError ? 0 : size});
        }
    }
    // A listing that broke off midway is refused as a whole, as going on would silently miss
    // photos.
    if (ec) {
        result.Error = FolderUnreadable;
        return result;
    }
    result.Listed = true;
    if (candidates.empty()) {
        result.Error = NoPhotos;
        return result;
    }
    // Directory order is arbitrary; sorting gives the same report and the same winner of a name
    // clash for the same files.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.Name < b.Name; });
    std::sort(result.CarriedOver.begin(), result.CarriedOver.end());
    std::sort(result.LeftOut.begin(), result.LeftOut.end());
    result.Photos.resize(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i) result.Photos[i].Name = candidates[i].Name;
    AssignOutputNames(result);

    // Made only once there are photos to work on, so the errors above leave no empty folder
    // behind.
    const MadeFolder made = MakeFixFolder(result.Folder);
    if (made.Path.empty()) {
        result.Error = FolderNotMade;
        return result;
    }
    result.OutputFolder = made.Path;

    // A request of 0 asks for the hardware's thread count, which may itself be reported as 0 and
    // is then raised to 1. More workers than photos would idle: 8 threads and 3 photos give 3.
    unsigned workers = request.Workers ? request.Workers : std::thread::hardware_concurrency();
    workers = std::clamp<unsigned>(workers, 1, MaxWorkers);
    workers = static_cast<unsigned>(std::min<size_t>(workers, candidates.size()));
    // candidates is moved from here and must not be read afterwards.
    FixRun run(request, result, std::move(candidates));
    run.Run(workers);

    if (run.Cancelled()) {
        result.Cancelled = true;
        // Must precede the clearing of Photos and CarriedOver, from which it takes the names to
        // remove.
        RemoveWritten(result);
        result.Photos.clear();
        result.CarriedOver.clear();
        result.LeftOut.clear();
        return result;
    }
    // Photos is kept here, unlike after a cancel, so the caller can still show why each one
    // failed.
    if (result.Count(FixOutcome::NotFixed) == result.Photos.size()) {
        RemoveWritten(result);
        return result;
    }
    CarryOver(result);
    return result;
}

}  // namespace qolt
