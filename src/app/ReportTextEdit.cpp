/*
 * Extends the plain-text edit with hit testing, pointer signals and its own drawing while it lacks
 * the focus. Mouse and scroll handlers let the base class act first and then emit, so listeners
 * see the view as it stands after the event. A click is pieced together from press and release,
 * which share LeftPressed and PressedAt.
 */
#include "ReportTextEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

namespace qolt {

ReportTextEdit::ReportTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
    // Without tracking, Qt sends moves only while a button is held, and PointerMoved would never
    // be emitted.
    viewport()->setMouseTracking(true);
}

// Narrows the point down from block to line to character. cursorForPosition gives the nearest
// position even for a point outside the text, hence the checks against the block's box and the
// line's natural width.
int ReportTextEdit::CharacterAt(QPoint viewportPos) const {
    const QTextBlock block = cursorForPosition(viewportPos).block();
    if (!block.isValid() || !block.layout()) return -1;
    const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
    if (!box.contains(viewportPos)) return -1;
    const QPointF inBlock = QPointF(viewportPos) - box.topLeft();
    const QTextLayout& layout = *block.layout();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (inBlock.y() < line.y() || inBlock.y() >= line.y() + line.height()) continue;
        // Beside the line's text is over no character.
        if (inBlock.x() < line.x() || inBlock.x() >= line.x() + line.naturalTextWidth()) return -1;
        // xToCursor counts from the start of the block, not of the wrapped line: 5 in a block at
        // position 120 gives 125.
        return block.position() + line.xToCursor(inBlock.x(), QTextLine::CursorOnCharacter);
    }
    return -1;
}

void ReportTextEdit::ReserveFoot(int pixels) {
    setViewportMargins(0, 0, 0, pixels);
}

void ReportTextEdit::paintEvent(QPaintEvent* event) {
    if (hasFocus() || !textCursor().hasSelection()) {
        QPlainTextEdit::paintEvent(event);
        return;
    }
    // The same drawing of the visible blocks as QPlainTextEdit's, without the selection.
    QPainter painter(viewport());
    const QRect clip = event->rect();
    QPointF offset = contentOffset();
    // Starts at the first visible block and stops below the clip, so the cost depends on what is
    // shown and not on the report's length. The empty selection list leaves out the highlight; the
    // text's own colours remain.
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingRect(block).translated(offset);
        if (box.top() > clip.bottom()) break;
        if (block.isVisible() && box.bottom() >= clip.top())
            block.layout()->draw(&painter, offset, {}, clip);
        offset.ry() += box.height();
    }
}

void ReportTextEdit::keyPressEvent(QKeyEvent* event) {
    // Shift+F10 opens the context menu as the Menu key does, at the text cursor.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier &&
        contextMenuPolicy() == Qt::CustomContextMenu) {
        event->accept();
        Q_EMIT customContextMenuRequested(cursorRect().center());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ReportTextEdit::mouseMoveEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton)
        Q_EMIT PointerMoved(event->position().toPoint(), event->globalPosition().toPoint());
}

void ReportTextEdit::mousePressEvent(QMouseEvent* event) {
    // Pressing another button before the release clears this, so the gesture no longer counts as a
    // click.
    LeftPressed = event->button() == Qt::LeftButton;
    PressedAt = event->position().toPoint();
    QPlainTextEdit::mousePressEvent(event);
}

void ReportTextEdit::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    // With a drag distance of 10, a release 3 pixels right and 4 down of the press is a click (7),
    // while 6 and 4 is a drag.
    const bool click = LeftPressed && event->button() == Qt::LeftButton &&
                       (event->position().toPoint() - PressedAt).manhattanLength() <
                           QApplication::startDragDistance();
    // A double click's second press does not come through mousePressEvent, so its release finds
    // this false and emits no second Clicked.
    LeftPressed = false;
    if (click) Q_EMIT Clicked(event->position().toPoint(), event->globalPosition().toPoint());
}

bool ReportTextEdit::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) Q_EMIT PointerGone();
    return QPlainTextEdit::viewportEvent(event);
}

void ReportTextEdit::scrollContentsBy(int dx, int dy) {
    QPlainTextEdit::scrollContentsBy(dx, dy);
    // Scrolling moves the text without any mouse event, so what was under the pointer may no
    // longer be there.
    Q_EMIT PointerGone();
}

}  // namespace qolt
