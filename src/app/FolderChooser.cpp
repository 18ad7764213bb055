#include "FolderChooser.h"

#include <QDir>
#include <QFileDialog>

namespace qolt {

bool DialogFolderChooser::BrowseForFolder(const QString& title, const QString& root,
                                          QString& directory) {
    // Always an explicit start: with none, Qt's dialog reopens where it was last
    // left, which would preselect the previous choice.
    QString start = directory;
    if (start.isEmpty()) start = root.isEmpty() ? QDir::rootPath() : root;
    // No parent: the chooser belongs to the application, and as a modal dialog
    // it blocks input to every window of the program while it is open.
    const QString chosen =
        QFileDialog::getExistingDirectory(nullptr, title, start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return false;
    directory = QDir::cleanPath(chosen);
    return true;
}

}  // namespace qolt
