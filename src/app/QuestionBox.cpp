#include "QuestionBox.h"

#include <QMessageBox>

namespace qolt {

bool MessageQuestionBox::Ask(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace qolt
