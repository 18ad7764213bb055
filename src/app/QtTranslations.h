#pragma once

#include <QString>

class QCoreApplication;

namespace qolt {

// The file of Qt's own Chinese texts (dialogs, context menus, standard buttons).
QString QtChineseTranslationsFile();

// Installs Qt's Chinese texts on app, whatever the session's language, since
// every text of our own is Chinese too. False when the file is missing or
// unreadable; the built-in texts then stay English.
bool InstallQtChineseTranslations(QCoreApplication& app);

}  // namespace qolt
