#pragma once

#include <QTextEdit>

namespace qolt {

// The results view's widget. Like the rich-edit control it stands in for, it
// hides its selection while another control has the focus, so the colour of
// the last phrase the report selected shows instead of the highlight.
class ReportTextEdit : public QTextEdit {
    Q_OBJECT

  public:
    using QTextEdit::QTextEdit;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qolt
