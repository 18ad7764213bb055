#pragma once

#include <QString>
#include <string>
#include <string_view>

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

// An error's text as the box shows it: with a final "." unless the last byte
// already sorts at or below "." (so a text ending in "." gets no second one).
std::string ErrorBoxText(std::string_view text);

}  // namespace qolt
