#include "FolderChoice.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace qolt {

QString CleanFolderPath(const QString& path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

std::optional<QString> DroppedFolder(const QMimeData& data) {
    if (!data.hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
        return std::nullopt;
    return CleanFolderPath(path);
}

QStringList DroppedFolders(const QMimeData& data) {
    if (!data.hasUrls()) return {};
    QStringList folders;
    const QList<QUrl> urls = data.urls();
    for (const QUrl& url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isDir()) return {};
        folders << CleanFolderPath(path);
    }
    return folders.size() >= 2 ? folders : QStringList();
}

QString BrowseStartFolder(const QString& lastChosen) {
    if (lastChosen.isEmpty() || !QDir::isAbsolutePath(lastChosen)) return QDir::homePath();
    QString folder = CleanFolderPath(lastChosen);
    while (true) {
        const QString parent = QFileInfo(folder).path();
        if (QFileInfo(parent).isDir()) return parent;
        if (parent == folder) return QDir::homePath();
        folder = parent;
    }
}

}  // namespace qolt
