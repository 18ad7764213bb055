#pragma once

#include <QString>
#include <vector>

#include "run-front/FolderDrop.h"

class QMimeData;

namespace qolt {

// A chosen folder as the window keeps it: absolute and clean, with no final
// delimiter except for the root "/".
QString CleanFolderPath(const QString& path);

// The items of a drop as JudgeDrop takes them: each local URL's clean path in
// the file system's encoding, as the file system has it; anything else (a
// remote URL, text) an item that does not exist.
std::vector<DroppedItem> DroppedItems(const QMimeData& data);

}  // namespace qolt
