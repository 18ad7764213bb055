#pragma once

#include <QPlainTextEdit>
#include <QPoint>

namespace qolt {

// The results view's widget. Like the rich-edit control it stands in for, it
// hides its selection while another control has the focus, so the colour of
// the last phrase the report selected shows instead of the highlight. It also
// says where the pointer rests and where a plain click lands, for the photo
// beside an entry; positions are the viewport's. A plain-text edit (with
// colours), as it lays out only the lines it shows: a report of 100,000 entries
// goes in quickly.
class ReportTextEdit : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit ReportTextEdit(QWidget* parent = nullptr);

    // The document position of the character under a viewport point; -1 when
    // the point lies over no character (beside a line, below the text).
    int CharacterAt(QPoint viewportPos) const;
    // Keeps pixels at the foot of the view free of text, for a bar laid over it.
    void ReserveFoot(int pixels);

  Q_SIGNALS:
    // The pointer moved with no button held.
    void PointerMoved(QPoint viewportPos, QPoint globalPos);
    // The pointer left, or the text moved under it.
    void PointerGone();
    // A left click, not a drag.
    void Clicked(QPoint viewportPos, QPoint globalPos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    QPoint PressedAt;
    bool LeftPressed = false;
};

}  // namespace qolt
