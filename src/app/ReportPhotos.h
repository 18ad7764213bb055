#pragma once

#include <QFuture>
#include <QObject>
#include <QPoint>
#include <string>
#include <vector>

#include "run-front/PointedEntry.h"
#include "run-model/ReportEntries.h"

class QTimer;
class QWidget;

namespace qolt {

class PhotoPreview;
class ReportTextEdit;
class RichEditView;

// Shows the photo of a report entry beside the pointer: when the pointer
// rests on the entry's text, or at once when it is clicked. The photo is read
// and decoded afresh each time, on a pool thread; only the newest request is
// shown.
class ReportPhotos : public QObject {
    Q_OBJECT

  public:
    // How long the pointer rests on an entry before its photo is read.
    static constexpr int RestMs = 450;

    // window owns the popup; edit and view must outlive this.
    ReportPhotos(ReportTextEdit& edit, const RichEditView& view, QWidget* window);
    // Waits for photos still being read.
    ~ReportPhotos() override;

    PhotoPreview* Preview = nullptr;

    // The view now shows a report whose entries name photos of folder (ending with "/").
    void Take(std::string folder, std::vector<ReportEntry> entries);
    // The view no longer shows that report.
    void Forget();
    void Hide();
    // The entry whose photo is shown or being read; null when none.
    const ReportEntry* Pointed() const;

  Q_SIGNALS:
    // The popup now shows the photo of Pointed().
    void PhotoShown();

  protected:
    // The popup goes when the window moves, hides or loses the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int EntryIndexAt(QPoint viewportPos) const;
    void Moved(QPoint viewportPos, QPoint globalPos);
    void Clicked(QPoint viewportPos, QPoint globalPos);
    void Read();

    QWidget* Window;
    ReportTextEdit& Edit;
    const RichEditView& View;
    PointedEntry Pointing;
    QPoint Pointer;
    QTimer* Rest = nullptr;
    std::vector<QFuture<void>> Reading;
};

}  // namespace qolt
