#include "QuestionBox.h"

#include "ShownText.h"

#include <QMessageBox>

namespace qolt {

bool MessageQuestionBox::Ask(QWidget* parent, const QString& title, const QString& text) {
    // Plain text: a folder name in the question is never read as markup.
    QMessageBox box(QMessageBox::Question, title, ShownText(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace qolt
