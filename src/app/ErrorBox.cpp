#include "ErrorBox.h"

#include "ShownText.h"

#include <QApplication>
#include <QMessageBox>

namespace qolt {

void MessageErrorBox::Show(const QString& title, const QString& text) {
    // Over the window that is active, centred on it; at start-up, before the
    // main window exists, a box of its own, like the platform's. Plain text: a
    // path in a reason is never read as markup.
    QMessageBox box(QMessageBox::Critical, title, ShownText(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace qolt
