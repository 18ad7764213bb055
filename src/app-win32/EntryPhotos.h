#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "run-front/PointedEntry.h"
#include "run-front/PopupPlacement.h"
#include "run-model/ReportEntries.h"

namespace qolt {

class PhotoPopup;
class RichEditReportView;
struct PhotoFacts;

// Shows the photo of a report entry beside it: when the pointer rests on the
// entry's text, or at once when it is clicked. The photo is read and
// decoded afresh each time, on a thread of its own; only the newest request
// is shown. It watches the report's control for the pointer.
class EntryPhotos {
  public:
    // How long the pointer rests on an entry before its photo is read.
    static constexpr UINT RestMs = 450;

    EntryPhotos(HWND richEdit, const RichEditReportView& view, PhotoPopup& popup);
    // Waits for photos still being read.
    ~EntryPhotos();
    EntryPhotos(const EntryPhotos&) = delete;
    EntryPhotos& operator=(const EntryPhotos&) = delete;

    // The view now shows a report whose entries name photos of folder (ending with a delimiter).
    void Take(std::string folder, std::vector<ReportEntry> entries);
    // The view no longer shows that report.
    void Forget();
    void Hide();
    // The entry whose photo is shown or being read; null when none.
    const ReportEntry* Pointed() const;

  private:
    static LRESULT CALLBACK Watch(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR id, DWORD_PTR self);
    int EntryIndexAt(POINT client) const;
    // Where entry index was pointed at from client, and its lines, on the screen.
    EntrySpot SpotOf(int index, POINT client) const;
    void Moved(POINT client);
    void Clicked(POINT client);
    void Read();
    void Show(unsigned request, const PhotoFacts& facts);

    HWND Edit;
    const RichEditReportView& View;
    PhotoPopup& Popup;
    PointedEntry Pointing;
    EntrySpot Spot;
    // Each reading with its request; joined once its photo has come.
    std::vector<std::pair<unsigned, std::thread>> Reading;
};

}  // namespace qolt
