/*
 * Brings chosen paths and dropped URLs into the forms the window works with, cleaning local paths
 * and marking other items as not existing.
 */
#include "FolderChoice.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace qolt {

QString CleanFolderPath(const QString& path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

std::vector<DroppedItem> DroppedItems(const QMimeData& data) {
    std::vector<DroppedItem> items;
    if (!data.hasUrls()) return items;
    const QList<QUrl> urls = data.urls();
    for (const QUrl& url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        // Unusable URLs still add an item: a folder dropped with a web link gives two.
        if (path.isEmpty() || !QDir::isAbsolutePath(path))
            items.push_back({url.toString().toStdString(), false, false});
        else
            items.push_back(DroppedItemAt(QFile::encodeName(CleanFolderPath(path)).toStdString()));
    }
    return items;
}

}  // namespace qolt
