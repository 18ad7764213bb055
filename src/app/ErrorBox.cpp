#include "ErrorBox.h"

#include <QMessageBox>

namespace qolt {

void MessageErrorBox::Show(const QString& title, const QString& text) {
    // No parent, like the platform's own box: it is shown before the main
    // window exists at start-up, too.
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
}

}  // namespace qolt
