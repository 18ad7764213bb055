#include "CentredMessageBox.h"

#include <algorithm>
#include <string_view>

namespace qolt {
namespace {

// The box about to open on this thread and the window it is centred over.
struct Opening {
    HHOOK Hook = nullptr;
    HWND Owner = nullptr;
};
thread_local Opening Current;

void CentreOver(HWND box, HWND owner) {
    RECT over, shape;
    GetWindowRect(owner, &over);
    GetWindowRect(box, &shape);
    const int width = shape.right - shape.left, height = shape.bottom - shape.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const int left = std::clamp<int>((over.left + over.right - width) / 2, work.left,
                                     std::max<int>(work.left, work.right - width));
    const int top = std::clamp<int>((over.top + over.bottom - height) / 2, work.top,
                                    std::max<int>(work.top, work.bottom - height));
    SetWindowPos(box, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK WatchActivation(int code, WPARAM wParam, LPARAM lParam) {
    const HHOOK hook = Current.Hook;
    wchar_t kind[16] = {};
    if (code == HCBT_ACTIVATE && GetClassNameW(reinterpret_cast<HWND>(wParam), kind, 16) &&
        std::wstring_view(kind) == L"#32770") {
        // The box's own dialog, activated once it is built: only it is moved.
        CentreOver(reinterpret_cast<HWND>(wParam), Current.Owner);
        UnhookWindowsHookEx(hook);
        Current = {};
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

int CentredMessageBox(HWND owner, const std::wstring& text, const std::wstring& title, UINT type) {
    if (owner && IsWindowVisible(owner) && !IsIconic(owner) && !Current.Hook) {
        Current.Owner = owner;
        Current.Hook = SetWindowsHookExW(WH_CBT, WatchActivation, nullptr, GetCurrentThreadId());
    }
    const int answer = MessageBoxW(owner, text.c_str(), title.c_str(), type);
    // Opened without activation (it should not be): no hook is left behind.
    if (Current.Hook) {
        UnhookWindowsHookEx(Current.Hook);
        Current = {};
    }
    return answer;
}

}  // namespace qolt
