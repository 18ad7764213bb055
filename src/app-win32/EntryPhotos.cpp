/*
 * Shows the photo behind a report entry when the mouse rests on it or clicks it. Watch subclasses
 * the RichEdit and turns its messages into calls: Moved starts a rest timer, Clicked skips the
 * wait, and both end in Read, which describes the photo on a thread of its own. The thread posts
 * the result back to the control, so Show and everything touching Pointing, Reading and Popup run
 * on the control's thread. Request numbers tie an answer to the entry pointed at, so late answers
 * are dropped.
 */
#include "EntryPhotos.h"

#include <commctrl.h>
#include <richedit.h>
#include <windowsx.h>

#include <algorithm>

#include "PhotoPopup.h"
#include "RichEditReportView.h"
#include "fix/DescribePhoto.h"
#include "platform/WidePath_win.h"
#include "run-front/WindowTexts.h"
#include "run-model/ReportBlocks.h"

namespace qolt {
namespace {

constexpr UINT_PTR WatchId = 0x50505;
constexpr UINT_PTR RestTimer = 0x50506;
// A photo read on its thread, handed to the control's thread.
constexpr UINT PhotoReadMessage = WM_APP + 40;

// Allocated by the reading thread and owned by the message once posted; whoever takes the message
// out of the queue deletes it.
struct ReadPhoto {
    unsigned Request;
    PhotoFacts Facts;
};

PhotoFacts Describe(const std::string& folder, const std::string& name, uint32_t box) {
    const std::string path = folder + name;
    if (GetFileAttributesW(WidePath(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        PhotoFacts facts;
        facts.Problem = PhotoGoneText;
        return facts;
    }
    return DescribePhoto(path, box);
}

// The top of the line that holds the character at position, in the control's client area.
LONG LineTop(HWND edit, LONG position) {
    POINTL at{};
    SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), position);
    return at.y;
}

}  // namespace

EntryPhotos::EntryPhotos(HWND richEdit, const RichEditReportView& view, PhotoPopup& popup)
    : Edit(richEdit), View(view), Popup(popup) {
    // The subclass holds this object's address, so the object must stay where it is until the
    // destructor removes the subclass.
    SetWindowSubclass(Edit, Watch, WatchId, reinterpret_cast<DWORD_PTR>(this));
}

EntryPhotos::~EntryPhotos() {
    RemoveWindowSubclass(Edit, Watch, WatchId);
    KillTimer(Edit, RestTimer);
    // Joined before the queue is emptied: a thread still running could otherwise post afterwards,
    // and its photo would leak.
    for (auto& [request, reading] : Reading) reading.join();
    // What they posted but was not yet shown.
    MSG message;
    while (PeekMessageW(&message, Edit, PhotoReadMessage, PhotoReadMessage, PM_REMOVE))
        delete reinterpret_cast<ReadPhoto*>(message.lParam);
}

void EntryPhotos::Take(std::string folder, std::vector<ReportEntry> entries) {
    Hide();
    Pointing.Take(std::move(folder), std::move(entries));
}

void EntryPhotos::Forget() {
    Hide();
    Pointing.Forget();
}

void EntryPhotos::Hide() {
    Pointing.Drop();
    KillTimer(Edit, RestTimer);
    Popup.Hide();
}

const ReportEntry* EntryPhotos::Pointed() const {
    return Pointing.Pointed();
}

int EntryPhotos::EntryIndexAt(POINT client) const {
    if (!Pointing.HasEntries()) return -1;
    POINTL at{client.x, client.y};
    const LRESULT position = SendMessageW(Edit, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&at));
    if (position < 0) return -1;
    // The control counts characters while the entries are placed by bytes, hence the conversion.
    return Pointing.IndexAt(View.ByteOffset(static_cast<LONG>(position)));
}

// Gives the popup the pointer and the entry's upper and lower edges, in screen coordinates, so
// that it can keep clear of the text.
EntrySpot EntryPhotos::SpotOf(int index, POINT client) const {
    const ReportEntry& entry = Pointing.Entry(index);
    const LONG first = View.ControlPosition(entry.Start);
    const LONG last = View.ControlPosition(entry.Start + (entry.Length > 0 ? entry.Length - 1 : 0));
    const auto line = static_cast<LONG>(SendMessageW(Edit, EM_EXLINEFROMCHAR, 0, last));
    const auto lines = static_cast<LONG>(SendMessageW(Edit, EM_GETLINECOUNT, 0, 0));
    const LONG lastTop = LineTop(Edit, last);
    // The entry ends where the line after it starts; were it the last line, a
    // line's height below its top.
    LONG foot = lastTop;
    if (line + 1 < lines)
        foot = LineTop(Edit, static_cast<LONG>(SendMessageW(Edit, EM_LINEINDEX, line + 1, 0)));
    // No usable line follows, so the height is taken from the line before: with tops at 84 and 100
    // the foot is 100 + 100 - 84 = 116.
    if (foot <= lastTop && line > 0)
        foot = lastTop + lastTop -
               LineTop(Edit, static_cast<LONG>(SendMessageW(Edit, EM_LINEINDEX, line - 1, 0)));
    POINT top{client.x, LineTop(Edit, first)}, bottom{client.x, foot}, pointer = client;
    for (POINT* p : {&top, &bottom, &pointer}) ClientToScreen(Edit, p);
    return {{pointer.x, pointer.y}, top.y, std::max(bottom.y, pointer.y)};
}

void EntryPhotos::Moved(POINT client) {
    const int index = EntryIndexAt(client);
    if (index == Pointing.Index()) return;  // still on the same entry: the popup stays put
    Hide();
    if (index < 0) return;
    Pointing.PointAt(index);
    Spot = SpotOf(index, client);
    // Setting the same timer id again restarts the wait, so only the entry rested on is read.
    SetTimer(Edit, RestTimer, RestMs, nullptr);
}

void EntryPhotos::Clicked(POINT client) {
    const int index = EntryIndexAt(client);
    Hide();
    if (index < 0) return;
    Pointing.PointAt(index);
    Spot = SpotOf(index, client);
    Read();
}

void EntryPhotos::Read() {
    // Windows timers repeat until killed, and one read per rest is wanted.
    KillTimer(Edit, RestTimer);
    const std::optional<PointedEntry::Reading> reading = Pointing.Read();
    if (!reading) return;
    HWND target = Edit;
    const unsigned request = reading->Request;
    // The thread gets copies and the window handle, never this, so it cannot touch state that the
    // control's thread is changing. The thumbnail size is asked for here for the same reason.
    Reading.emplace_back(request, [target, request, folder = reading->Folder, name = reading->Name,
                                   box = Popup.ThumbnailPixels()] {
        auto* read = new ReadPhoto{request, Describe(folder, name, box)};
        // If the post fails, no message will ever own the photo, so the thread deletes it.
        if (!PostMessageW(target, PhotoReadMessage, 0, reinterpret_cast<LPARAM>(read))) delete read;
    });
}

void EntryPhotos::Show(unsigned request, const PhotoFacts& facts) {
    // Its thread has posted its last word.
    for (auto it = Reading.begin(); it != Reading.end(); ++it) {
        if (it->first != request) continue;
        // Posting is the thread's last step, so this join hardly waits. It comes before the
        // request test so that outdated threads are cleared away too.
        it->second.join();
        Reading.erase(it);
        break;
    }
    if (!Pointing.Shows(request)) return;  // another request came since
    Popup.ShowPhoto(ShownName(Pointing.Pointed()->Entry.Name), facts, Spot);
}

LRESULT CALLBACK EntryPhotos::Watch(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR self) {
    auto* photos = reinterpret_cast<EntryPhotos*>(self);
    switch (message) {
        case WM_MOUSEMOVE: {
            // Leave tracking ends with each WM_MOUSELEAVE, so it is asked for again on every move.
            TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, window, 0};
            TrackMouseEvent(&leave);
            photos->Moved({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            break;
        }
        case WM_LBUTTONUP:
            photos->Clicked({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            break;
        case WM_MOUSELEAVE:
        case WM_KILLFOCUS:
        case WM_VSCROLL:
        case WM_MOUSEWHEEL:
            photos->Hide();
            break;
        case WM_TIMER:
            // Other timers belong to the RichEdit and are passed on to it.
            if (wParam != RestTimer) break;
            photos->Read();
            return 0;
        case PhotoReadMessage: {
            const std::unique_ptr<ReadPhoto> read(reinterpret_cast<ReadPhoto*>(lParam));
            photos->Show(read->Request, read->Facts);
            return 0;
        }
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace qolt
