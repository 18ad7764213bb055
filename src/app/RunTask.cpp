#include "RunTask.h"

#include <QThread>
#include <stdexcept>
#include <utility>

namespace qolt {

RunTask::RunTask(RunOperation operation, QObject* parent)
    : QObject(parent), Operation(std::move(operation)) {}

RunTask::~RunTask() {
    if (Cancelling) Cancelling->Request();
    JoinWorker();
}

bool RunTask::Start(CheckAndPackRequest request) {
    if (Worker) return false;
    Result.reset();
    Error = nullptr;
    {
        const std::lock_guard lock(ProgressGuard);
        DeliveryPending = false;
    }
    Cancelling = std::make_unique<CancelFlag>();
    request.Control.Cancel = Cancelling.get();
    request.Control.Progress = [this](const RunProgress& progress) { Post(progress); };

    Worker = QThread::create([this, request = std::move(request)] {
        try {
            Result = Operation(request);
        } catch (...) {
            Error = std::current_exception();
        }
    });
    // finished is emitted on the worker; the connection queues it to this thread.
    connect(Worker, &QThread::finished, this, &RunTask::Ended, Qt::QueuedConnection);
    Worker->start();
    return true;
}

void RunTask::Cancel() {
    if (Worker && Cancelling) Cancelling->Request();
}

bool RunTask::CancelRequested() const {
    return Cancelling && Cancelling->IsRequested();
}

CheckAndPackResult RunTask::TakeResult() {
    if (Error) std::rethrow_exception(std::exchange(Error, nullptr));
    if (!Result) throw std::logic_error("RunTask: no finished run");
    CheckAndPackResult result = std::move(*Result);
    Result.reset();
    return result;
}

void RunTask::Post(const RunProgress& progress) {
    const std::lock_guard lock(ProgressGuard);
    Latest = progress;
    if (DeliveryPending) return;
    DeliveryPending = true;
    QMetaObject::invokeMethod(this, &RunTask::Deliver, Qt::QueuedConnection);
}

void RunTask::Deliver() {
    RunProgress progress;
    {
        const std::lock_guard lock(ProgressGuard);
        if (!DeliveryPending) return;
        progress = Latest;
        DeliveryPending = false;
    }
    Q_EMIT Progressed(progress);
}

void RunTask::Ended() {
    if (!Worker) return;
    JoinWorker();
    Q_EMIT Finished();
}

void RunTask::JoinWorker() {
    if (!Worker) return;
    Worker->wait();
    delete Worker;
    Worker = nullptr;
}

}  // namespace qolt
