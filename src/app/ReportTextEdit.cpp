#include "ReportTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace qolt {

ReportTextEdit::ReportTextEdit(QWidget* parent) : QTextEdit(parent) {
    viewport()->setMouseTracking(true);
}

int ReportTextEdit::CharacterAt(QPoint viewportPos) const {
    const QPointF inDocument(viewportPos.x() + horizontalScrollBar()->value(),
                             viewportPos.y() + verticalScrollBar()->value());
    return document()->documentLayout()->hitTest(inDocument, Qt::ExactHit);
}

void ReportTextEdit::ReserveFoot(int pixels) {
    setViewportMargins(0, 0, 0, pixels);
}

void ReportTextEdit::paintEvent(QPaintEvent* event) {
    if (hasFocus() || !textCursor().hasSelection()) {
        QTextEdit::paintEvent(event);
        return;
    }
    // The same drawing as QTextEdit's, without the selection.
    QPainter painter(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-offset);
    const QRect clip = event->rect().translated(offset);
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = clip;
    document()->documentLayout()->draw(&painter, context);
}

void ReportTextEdit::mouseMoveEvent(QMouseEvent* event) {
    QTextEdit::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton)
        Q_EMIT PointerMoved(event->position().toPoint(), event->globalPosition().toPoint());
}

void ReportTextEdit::mousePressEvent(QMouseEvent* event) {
    LeftPressed = event->button() == Qt::LeftButton;
    PressedAt = event->position().toPoint();
    QTextEdit::mousePressEvent(event);
}

void ReportTextEdit::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    const bool click = LeftPressed && event->button() == Qt::LeftButton &&
                       (event->position().toPoint() - PressedAt).manhattanLength() <
                           QApplication::startDragDistance();
    LeftPressed = false;
    if (click) Q_EMIT Clicked(event->position().toPoint(), event->globalPosition().toPoint());
}

bool ReportTextEdit::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) Q_EMIT PointerGone();
    return QTextEdit::viewportEvent(event);
}

void ReportTextEdit::scrollContentsBy(int dx, int dy) {
    QTextEdit::scrollContentsBy(dx, dy);
    Q_EMIT PointerGone();
}

}  // namespace qolt
