#include "ErrorBox.h"

#include <QMessageBox>

namespace qolt {

void MessageErrorBox::Show(const QString& title, const QString& text) {
    // No parent, like the platform's own box: it is shown before the main
    // window exists at start-up, too.
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
}

std::string ErrorBoxText(std::string_view text) {
    std::string shown(text);
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
    return shown;
}

}  // namespace qolt
