#include "ErrorBox.h"

#include <QApplication>
#include <QMessageBox>

namespace qolt {

void MessageErrorBox::Show(const QString& title, const QString& text) {
    // Over the window that is active, centred on it; at start-up, before the
    // main window exists, a box of its own, like the platform's.
    QMessageBox::critical(QApplication::activeWindow(), title, text, QMessageBox::Ok);
}

}  // namespace qolt
