#pragma once

#include <QString>

#include <string>
#include <string_view>
#include "window-text/ErrorBoxText.h"

namespace qolt {

// The modal error box, behind a seam so that tests read it instead of an operator.
class ErrorBox {
  public:
    virtual ~ErrorBox() = default;

    // Shows text with a stop icon and a single OK button; returns once it is closed.
    virtual void Show(const QString& title, const QString& text) = 0;
};

// The box the program uses: QMessageBox::critical.
class MessageErrorBox : public ErrorBox {
  public:
    void Show(const QString& title, const QString& text) override;
};

}  // namespace qolt
