#pragma once

#include <QString>

class QWidget;

namespace qolt {

// The modal save dialog, behind a seam so that tests answer it instead of an operator.
class SaveFileChooser {
  public:
    virtual ~SaveFileChooser() = default;

    // Lets the operator name a text file to write, starting from suggested (a
    // full path). True with the chosen full path in path; false when cancelled.
    virtual bool ChooseSaveFile(QWidget* parent, const QString& title, const QString& suggested,
                                QString& path) = 0;
};

// The dialog the program uses: Qt's save dialog for text files, which asks
// before an existing file is replaced.
class DialogSaveFileChooser : public SaveFileChooser {
  public:
    bool ChooseSaveFile(QWidget* parent, const QString& title, const QString& suggested,
                        QString& path) override;
};

}  // namespace qolt
