#include "FolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLayout>
#include <QLocale>
#include <QMargins>
#include <algorithm>
#include <vector>

#include "ScreenLayout.h"

namespace qolt {
namespace {

// A caption bar and thin borders, as a window manager adds them.
const QMargins DialogFrame(4, 30, 4, 4);

// Qt's Chinese translations have no words for the type column's folders and
// drives (its "Folder" and "Drive"): the dialog gets them from here.
class ChineseTypes : public QFileIconProvider {
  public:
    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) return QStringLiteral("驱动器");
        if (info.isDir()) return QStringLiteral("文件夹");
        return QFileIconProvider::type(info);
    }
};

}  // namespace

bool DialogFolderChooser::BrowseForFolder(const QString& title, const QString& root,
                                          QString& directory) {
    // Always an explicit start: with none, Qt's dialog reopens where it was last
    // left, which would preselect the previous choice.
    QString start = directory;
    if (start.isEmpty()) start = root.isEmpty() ? QDir::rootPath() : root;
    // Outlives the dialog, whose model asks it from a thread of its own.
    ChineseTypes types;
    // No parent: the chooser belongs to the application, and as a modal dialog
    // it blocks input to every window of the program while it is open.
    QFileDialog dialog(nullptr, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The program speaks Chinese; so do the dialog's dates, whatever LANG says.
    dialog.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    dialog.setIconProvider(&types);

    const ApplicationScreens applicationScreens;
    const ScreenLayout& screens = Screens ? *Screens : applicationScreens;
    const std::vector<QRect> areas = screens.AvailableGeometries();
    if (!areas.empty()) {
        const QPoint pointer = screens.PointerPosition();
        QRect area = areas.front();
        for (const QRect& candidate : areas)
            if (candidate.contains(pointer)) {
                area = candidate;
                break;
            }
        const QSize room = area.size().shrunkBy(DialogFrame);
        const QSize wanted = dialog.sizeHint().expandedTo(dialog.size());
        if (!QRect(QPoint(), room).contains(QRect(QPoint(), wanted))) {
            // Smaller than its layout would like: the lists scroll.
            if (dialog.layout()) dialog.layout()->setSizeConstraint(QLayout::SetNoConstraint);
            dialog.setMinimumSize(0, 0);
            dialog.resize(wanted.boundedTo(room));
        }
        const QSize size = dialog.size().grownBy(DialogFrame);
        dialog.move(area.x() + std::max(0, (area.width() - size.width()) / 2),
                    area.y() + std::max(0, (area.height() - size.height()) / 2));
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty()) return false;
    directory = QDir::cleanPath(chosen);
    return true;
}

}  // namespace qolt
