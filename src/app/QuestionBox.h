#pragma once

#include <QString>

class QWidget;

namespace qolt {

// A modal yes/no question, behind a seam so that tests answer it instead of an operator.
class QuestionBox {
  public:
    virtual ~QuestionBox() = default;

    // True for yes. No is the default answer, and closing the box answers no.
    virtual bool Ask(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The box the program uses: QMessageBox::question with Yes and No.
class MessageQuestionBox : public QuestionBox {
  public:
    bool Ask(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace qolt
