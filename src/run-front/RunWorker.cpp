/*
 * Runs a job on its own thread and hands its progress and exception to the owner. The joinable
 * thread is the running state: a job that has returned still counts as running until Finish joins
 * it, and Start refuses until then.
 */
#include "RunWorker.h"

#include <utility>

namespace qolt {

RunWorker::RunWorker(WorkerWakes wakes) : Wakes(std::move(wakes)) {}

RunWorker::~RunWorker() {
    Cancel();
    if (Thread.joinable()) Thread.join();
}

bool RunWorker::Start(std::function<void(const RunControl&)> job) {
    if (Thread.joinable()) return false;
    Thrown = nullptr;
    Newest.Reset();
    // A fresh flag keeps an earlier job's cancel from stopping this one. The old one can go, since
    // its thread has been joined.
    Cancelling = std::make_unique<CancelFlag>();
    RunControl control;
    control.Cancel = Cancelling.get();
    control.Progress = [this](const RunProgress& progress) {
        if (Newest.Post(progress) && Wakes.Progressed) Wakes.Progressed();
    };
    Thread = std::thread([this, job = std::move(job), control = std::move(control)] {
        try {
            job(control);
        } catch (...) {
            // An exception leaving the thread's function would terminate the program; it is stored
            // before the Ended wake.
            Thrown = std::current_exception();
        }
        if (Wakes.Ended) Wakes.Ended();
    });
    return true;
}

void RunWorker::Cancel() {
    if (Thread.joinable()) Cancelling->Request();
}

bool RunWorker::CancelRequested() const {
    return Cancelling->IsRequested();
}

std::optional<RunProgress> RunWorker::TakeProgress() {
    return Newest.Take();
}

std::exception_ptr RunWorker::Finish() {
    if (!Thread.joinable()) return nullptr;
    Thread.join();
    return std::exchange(Thrown, nullptr);
}

}  // namespace qolt
