#include <windows.h>

#include <csignal>

#include "InterruptWatch.h"

namespace qolt {
namespace {

// The console calls its handler on a thread of its own; one watch at a time.
std::atomic<InterruptWatch*> Active{nullptr};
CancelFlag* ActiveCancel = nullptr;
std::atomic<int>* ActiveReceived = nullptr;

// SIGHUP and SIGTERM as Linux numbers them, so that the exit status means the same.
constexpr int HangUp = 1;
constexpr int Terminate = 15;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (!Active.load()) return FALSE;
    int signal = 0;
    switch (event) {
        case CTRL_C_EVENT:
            signal = SIGINT;
            break;
        case CTRL_BREAK_EVENT:
            signal = Terminate;
            break;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            signal = HangUp;
            break;
        default:
            return FALSE;
    }
    int none = 0;
    ActiveReceived->compare_exchange_strong(none, signal);
    ActiveCancel->Request();
    return TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch(CancelFlag& cancel) : Cancel(cancel) {
    ActiveCancel = &Cancel;
    ActiveReceived = &Received;
    Active = this;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptWatch::~InterruptWatch() {
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    Active = nullptr;
}

void InterruptWatch::Watch() {}

}  // namespace qolt
