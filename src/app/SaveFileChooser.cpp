/*
 * Asks for a save path with Qt's file dialog; an empty answer means cancelled, and path then keeps
 * the caller's value.
 */
#include "SaveFileChooser.h"

#include <QFileDialog>

namespace qolt {

bool DialogSaveFileChooser::ChooseSaveFile(QWidget* parent, const QString& title,
                                           const QString& suggested, QString& path) {
    const QString chosen = QFileDialog::getSaveFileName(
        parent, title, suggested, QStringLiteral("文本文件 (*.txt);;所有文件 (*)"));
    if (chosen.isEmpty()) return false;
    path = chosen;
    return true;
}

}  // namespace qolt
