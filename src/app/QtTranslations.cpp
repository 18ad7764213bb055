/*
 * Finds Qt's Chinese catalogue in the library's translations folder and installs it through a
 * translator that the application owns.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qolt {

QString QtChineseTranslationsFile() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm");
}

bool InstallQtChineseTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QtChineseTranslationsFile()) ||
        !QCoreApplication::installTranslator(translator)) {
        // Otherwise the unused translator would live as long as app.
        delete translator;
        return false;
    }
    return true;
}

}  // namespace qolt
