/*
 * Turns the wakes of a WindowRuns into Qt signals. Both callbacks handed to Runs post Deliver or
 * Ended as queued calls, so these run later, in the event loop of the thread this object lives in,
 * whichever thread did the waking. The start methods move their request into Runs and pass its
 * answer back.
 */
#include "RunTask.h"

#include <optional>
#include <utility>

namespace qolt {

RunTask::RunTask(RunOperation operation, QObject* parent)
    : RunTask(std::move(operation), FixOperation(), parent) {}

RunTask::RunTask(RunOperation operation, FixOperation fix, QObject* parent)
    : QObject(parent),
      Runs(std::move(operation), std::move(fix),
           {[this] { QMetaObject::invokeMethod(this, &RunTask::Deliver, Qt::QueuedConnection); },
            [this] { QMetaObject::invokeMethod(this, &RunTask::Ended, Qt::QueuedConnection); }}) {}

bool RunTask::Start(CheckAndPackRequest request) {
    return Runs.StartCheck(std::move(request));
}

bool RunTask::StartFix(FixRequest request) {
    return Runs.StartFix(std::move(request));
}

bool RunTask::StartBatch(BatchRequest request) {
    // Replaces any SiteStarting the caller put in the request. The site number is captured by
    // value because the queued call runs after this one has returned.
    request.SiteStarting = [this](size_t site) {
        QMetaObject::invokeMethod(
            this, [this, site] { Q_EMIT SiteStarting(site); }, Qt::QueuedConnection);
    };
    return Runs.StartBatch(std::move(request));
}

bool RunTask::StartSiteFixes(std::vector<std::string> folders) {
    return Runs.StartSiteFixes(std::move(folders));
}

bool RunTask::StartPutInPlace(std::string folder, std::string corrected) {
    return Runs.StartPutInPlace(std::move(folder), std::move(corrected));
}

void RunTask::Deliver() {
    // One wake serves both kinds of progress, so the job decides which is taken. An empty optional
    // emits nothing.
    if (Runs.Job() == WindowJob::PutInPlace) {
        if (const std::optional<PutInPlaceProgress> progress = Runs.TakePutInPlaceProgress())
            Q_EMIT PutInPlaceProgressed(*progress);
        return;
    }
    if (const std::optional<RunProgress> progress = Runs.TakeProgress())
        Q_EMIT Progressed(*progress);
}

void RunTask::Ended() {
    // The signals carry no result: the receiver fetches it with the matching take method, as
    // TForm1 calls TakeCheck after Finished.
    if (!Runs.Finish()) return;
    switch (Runs.Job()) {
        case WindowJob::Check:
            Q_EMIT Finished();
            break;
        case WindowJob::Fix:
            Q_EMIT FixFinished();
            break;
        case WindowJob::Batch:
            Q_EMIT BatchFinished();
            break;
        case WindowJob::SiteFixes:
            Q_EMIT SiteFixesFinished();
            break;
        case WindowJob::PutInPlace:
            Q_EMIT PutInPlaceFinished();
            break;
    }
}

}  // namespace qolt
