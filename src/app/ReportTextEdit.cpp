#include "ReportTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace qolt {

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

}  // namespace qolt
