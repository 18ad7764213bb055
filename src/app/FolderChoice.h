#pragma once

#include <QString>
#include <optional>

class QMimeData;

namespace qolt {

// A chosen folder as the window keeps it: absolute and clean, with no final
// delimiter except for the root "/".
QString CleanFolderPath(const QString& path);

// The folder a drop offers: exactly one local URL that names an existing
// directory. Anything else (files, several items, remote URLs) offers none.
std::optional<QString> DroppedFolder(const QMimeData& data);

// Where the chooser opens: the parent of the last chosen folder, or the
// nearest folder above it that still exists; the home folder when no folder
// was chosen before or none of those is left.
QString BrowseStartFolder(const QString& lastChosen);

}  // namespace qolt
