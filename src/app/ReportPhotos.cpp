/*
 * Turns pointer events over the report into a photo popup. A move starts the rest timer and a
 * click skips it; both lead to Read, which reads and decodes on a pool thread and queues the
 * result back to this object's thread. Pointing holds the current entry and decides whether a
 * finished reading is still wanted. Hide ends both the waiting and the showing, and runs before
 * another entry is pointed at.
 */
#include "ReportPhotos.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

#include "PhotoPreview.h"
#include "ReportTextEdit.h"
#include "RichEditView.h"
#include "ShownPhotoFile.h"
#include "fix/DescribePhoto.h"
#include "run-model/ReportBlocks.h"

namespace qolt {
namespace {

PhotoFacts ReadPhoto(const std::string& folder, const std::string& name) {
    // An empty Path means no file to read; the reason travels on in Problem, so the popup can
    // still open without a thumbnail.
    const ShownPhotoFile file = FindShownPhotoFile(folder, name);
    if (file.Path.empty()) {
        PhotoFacts facts;
        facts.Problem = file.Problem;
        return facts;
    }
    return DescribePhoto(file.Path, PhotoPreview::ThumbnailBox);
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ReportPhotos::ReportPhotos(ReportTextEdit& edit, const RichEditView& view, QWidget* window)
    : QObject(window), Window(window), Edit(edit), View(view) {
    Window->installEventFilter(this);
    Preview = new PhotoPreview(window);
    Rest = new QTimer(this);
    Rest->setSingleShot(true);
    Rest->setInterval(RestMs);
    connect(Rest, &QTimer::timeout, this, &ReportPhotos::Read);
    connect(&Edit, &ReportTextEdit::PointerMoved, this, &ReportPhotos::Moved);
    connect(&Edit, &ReportTextEdit::Clicked, this, &ReportPhotos::Clicked);
    connect(&Edit, &ReportTextEdit::PointerGone, this, &ReportPhotos::Hide);
}

ReportPhotos::~ReportPhotos() {
    // The pool task uses this object, so it must not go while one runs.
    for (QFuture<void>& reading : Reading) reading.waitForFinished();
}

bool ReportPhotos::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Window) {
        switch (event->type()) {
            case QEvent::WindowDeactivate:
            case QEvent::Move:
            case QEvent::Hide:
                // The popup is a window of its own, placed in screen coordinates, so it would stay
                // behind when the main window moves.
                Hide();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ReportPhotos::Take(std::string folder, std::vector<ReportEntry> entries) {
    Hide();
    Pointing.Take(std::move(folder), std::move(entries));
}

void ReportPhotos::Forget() {
    Hide();
    Pointing.Forget();
}

void ReportPhotos::Hide() {
    Pointing.Drop();
    // A rest still pending would otherwise call Read after the popup was closed.
    Rest->stop();
    Preview->hide();
}

const ReportEntry* ReportPhotos::Pointed() const {
    return Pointing.Pointed();
}

int ReportPhotos::EntryIndexAt(QPoint viewportPos) const {
    const int position = Edit.CharacterAt(viewportPos);
    if (position < 0) return -1;
    // Entries are looked up by byte, while the edit counts UTF-16 units: in "相片a" the "a" is at
    // position 2 but at byte 6.
    return Pointing.IndexAt(View.ByteOffset(position));
}

void ReportPhotos::Moved(QPoint viewportPos, QPoint globalPos) {
    const int index = EntryIndexAt(viewportPos);
    if (index == Pointing.Index()) return;  // still on the same entry: the popup stays put
    Hide();
    if (index < 0) return;
    Pointing.PointAt(index);
    // The popup opens where the pointer first met the entry, as later moves over the same entry
    // return above.
    Pointer = globalPos;
    Rest->start();
}

void ReportPhotos::Clicked(QPoint viewportPos, QPoint globalPos) {
    const int index = EntryIndexAt(viewportPos);
    // Comes before the index check so that a click beside the entries closes the popup too, and
    // before PointAt because it drops the current entry.
    Hide();
    if (index < 0) return;
    Pointing.PointAt(index);
    Pointer = globalPos;
    Read();
}

void ReportPhotos::Read() {
    const std::optional<PointedEntry::Reading> reading = Pointing.Read();
    if (!reading) return;
    // Finished readings need no waiting any more.
    std::erase_if(Reading, [](const QFuture<void>& running) { return running.isFinished(); });
    // The destructor waits for this, so this outlives the reading; a call
    // still queued when it goes is dropped with it.
    Reading.push_back(QtConcurrent::run(
        [this, request = reading->Request, folder = reading->Folder, name = reading->Name] {
            PhotoFacts facts = ReadPhoto(folder, name);
            // Widgets may be touched only on the GUI thread, so the pool thread hands over the
            // facts and leaves Preview and Pointing alone.
            QMetaObject::invokeMethod(
                this,
                [this, request, name, facts = std::move(facts)] {
                    if (!Pointing.Shows(request)) return;  // another request came since
                    Preview->ShowPhoto(FromUtf8(ShownName(name)), facts, Pointer);
                    Q_EMIT PhotoShown();
                },
                Qt::QueuedConnection);
        }));
}

}  // namespace qolt
