/*
 * Runs a batch of sites, or a series of fixes, on a worker thread and reports by signals on the
 * task's own thread. Start and StartFixes make a fresh cancel flag and pass a job to Launch. When
 * the thread finishes, Ended joins it and emits the matching signal; TakeResult or TakeFixes then
 * hands over the outcome or rethrows the job's exception.
 */
#include "BatchTask.h"

#include <QThread>
#include <stdexcept>
#include <utility>

namespace qolt {

BatchTask::BatchTask(SiteOperation operation, FixOperation fix, QObject* parent)
    : QObject(parent), Operation(std::move(operation)), Fix(std::move(fix)) {}

BatchTask::~BatchTask() {
    // Requested before the join, which would otherwise wait for the whole job to run its course.
    if (Cancelling) Cancelling->Request();
    JoinWorker();
}

bool BatchTask::Start(BatchRequest request) {
    // Worker stays set until Ended has joined it, so a start is also refused between the job's end
    // and that queued call.
    if (Worker) return false;
    Fixing = false;
    Cancelling = std::make_unique<CancelFlag>();
    request.Cancel = Cancelling.get();
    request.Operation = Operation;
    request.Progress = [this](const BatchProgress& progress) { Post(progress.Run); };
    request.SiteStarting = [this](size_t site) {
        QMetaObject::invokeMethod(
            this, [this, site] { Q_EMIT SiteStarting(site); }, Qt::QueuedConnection);
    };
    return Launch([this, request = std::move(request)] { Result = RunBatch(request); });
}

bool BatchTask::StartFixes(std::vector<std::string> folders) {
    if (Worker) return false;
    Fixing = true;
    Cancelling = std::make_unique<CancelFlag>();
    return Launch([this, folders = std::move(folders)] {
        for (const std::string& folder : folders) {
            // Stops between folders, while the running fix gets the same flag. A cancel after the
            // first of three folders is done, before the second begins, leaves one entry in Fixed.
            if (Cancelling->IsRequested()) break;
            FixRequest request;
            request.Folder = folder;
            request.Control.Cancel = Cancelling.get();
            request.Control.Progress = [this](const RunProgress& progress) { Post(progress); };
            Fixed.push_back(Fix(request));
        }
    });
}

bool BatchTask::Launch(std::function<void()> job) {
    Result.reset();
    Fixed.clear();
    Error = nullptr;
    Newest.Reset();
    Worker = QThread::create([this, job = std::move(job)] {
        try {
            job();
        } catch (...) {
            // An exception that left the thread function would end the program, so it is kept for
            // the Take methods.
            Error = std::current_exception();
        }
    });
    // Queued so that Ended runs on the owner's thread: it waits for the worker and deletes it,
    // which the worker cannot do to itself.
    connect(Worker, &QThread::finished, this, &BatchTask::Ended, Qt::QueuedConnection);
    Worker->start();
    return true;
}

void BatchTask::Cancel() {
    if (Worker && Cancelling) Cancelling->Request();
}

BatchResult BatchTask::TakeResult() {
    // The exchange clears Error, so a failure is thrown once.
    if (Error) std::rethrow_exception(std::exchange(Error, nullptr));
    if (!Result) throw std::logic_error("BatchTask: no finished batch");
    BatchResult result = std::move(*Result);
    Result.reset();
    return result;
}

std::vector<FixResult> BatchTask::TakeFixes() {
    if (Error) std::rethrow_exception(std::exchange(Error, nullptr));
    return std::exchange(Fixed, {});
}

void BatchTask::Post(const RunProgress& progress) {
    // Called on the worker. Newest.Post tells whether a delivery has to be queued, so several
    // updates can share one Deliver.
    if (Newest.Post(progress))
        QMetaObject::invokeMethod(this, &BatchTask::Deliver, Qt::QueuedConnection);
}

void BatchTask::Deliver() {
    if (const std::optional<RunProgress> progress = Newest.Take()) Q_EMIT Progressed(*progress);
}

void BatchTask::Ended() {
    if (!Worker) return;
    // Joined before the signal, so a handler may take the result and start the next job at once.
    JoinWorker();
    if (Fixing)
        Q_EMIT FixesFinished();
    else
        Q_EMIT Finished();
}

void BatchTask::JoinWorker() {
    if (!Worker) return;
    Worker->wait();
    delete Worker;
    Worker = nullptr;
}

}  // namespace qolt
