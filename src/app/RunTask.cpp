#include "RunTask.h"

#include <QThread>
#include <stdexcept>
#include <utility>

namespace qolt {

RunTask::RunTask(RunOperation operation, QObject* parent)
    : RunTask(std::move(operation), FixPhotos, parent) {}

RunTask::RunTask(RunOperation operation, FixOperation fix, QObject* parent)
    : QObject(parent), Operation(std::move(operation)), Fix(std::move(fix)) {}

RunTask::~RunTask() {
    if (Cancelling) Cancelling->Request();
    JoinWorker();
}

bool RunTask::Start(CheckAndPackRequest request) {
    return Launch(RunWork::CheckAndPack,
                  [this, request = std::move(request)](const RunControl& control) mutable {
                      request.Control = control;
                      Result = Operation(request);
                      Rendered = ReportFill(Result->Session, Result->Outcome);
                      Entries = ReportEntries(Result->Session);
                  });
}

bool RunTask::StartFix(FixRequest request) {
    return Launch(RunWork::Fix,
                  [this, request = std::move(request)](const RunControl& control) mutable {
                      request.Control = control;
                      Fixed = Fix(request);
                  });
}

bool RunTask::Launch(RunWork work, std::function<void(const RunControl&)> job) {
    if (Worker) return false;
    Doing = work;
    Result.reset();
    Rendered = ReportFill();
    Entries.clear();
    Fixed.reset();
    Error = nullptr;
    Newest.Reset();
    Cancelling = std::make_unique<CancelFlag>();
    RunControl control;
    control.Cancel = Cancelling.get();
    control.Progress = [this](const RunProgress& progress) { Post(progress); };

    Worker = QThread::create([this, job = std::move(job), control = std::move(control)] {
        try {
            job(control);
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

ReportFill RunTask::TakeReport() {
    return std::exchange(Rendered, ReportFill());
}

std::vector<ReportEntry> RunTask::TakeEntries() {
    return std::exchange(Entries, {});
}

FixResult RunTask::TakeFixResult() {
    if (Error) std::rethrow_exception(std::exchange(Error, nullptr));
    if (!Fixed) throw std::logic_error("RunTask: no finished fix");
    FixResult result = std::move(*Fixed);
    Fixed.reset();
    return result;
}

void RunTask::Post(const RunProgress& progress) {
    if (Newest.Post(progress))
        QMetaObject::invokeMethod(this, &RunTask::Deliver, Qt::QueuedConnection);
}

void RunTask::Deliver() {
    if (const std::optional<RunProgress> progress = Newest.Take()) Q_EMIT Progressed(*progress);
}

void RunTask::Ended() {
    if (!Worker) return;
    JoinWorker();
    if (Doing == RunWork::Fix)
        Q_EMIT FixFinished();
    else
        Q_EMIT Finished();
}

void RunTask::JoinWorker() {
    if (!Worker) return;
    Worker->wait();
    delete Worker;
    Worker = nullptr;
}

}  // namespace qolt
