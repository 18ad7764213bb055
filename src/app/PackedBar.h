#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace qolt {

// The line that stands where the progress line was after a run that packed:
// the archive's name, 打开所在文件夹 and 复制路径. Hidden otherwise.
class PackedBar : public QFrame {
    Q_OBJECT

  public:
    explicit PackedBar(QWidget* parent);

    QLabel* Text = nullptr;
    QPushButton* OpenFolderButton = nullptr;
    QPushButton* CopyPathButton = nullptr;

    // Shows the line for the archive at path.
    void ShowArchive(const QString& path);
    // Says that the path is now on the clipboard.
    void ShowCopied();

  private:
    void SetText(const QString& text);
    QString Path;
};

}  // namespace qolt
