#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QMimeData;

namespace qolt {

// A chosen folder as the window keeps it: absolute and clean, with no final
// delimiter except for the root "/".
QString CleanFolderPath(const QString& path);

// The folder a drop offers: exactly one local URL that names an existing
// directory. Anything else (files, several items, remote URLs) offers none.
std::optional<QString> DroppedFolder(const QMimeData& data);

// The folders a drop of several items offers, one site each: every item a local
// URL that names an existing directory, at least two of them; else none.
QStringList DroppedFolders(const QMimeData& data);

// Where the chooser opens: the parent of the last chosen folder, or the
// nearest folder above it that still exists; the home folder when no folder
// was chosen before or none of those is left.
QString BrowseStartFolder(const QString& lastChosen);

}  // namespace qolt
