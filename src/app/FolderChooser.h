#pragma once

#include <QString>

namespace qolt {

// The modal folder chooser, behind a seam so that tests answer it instead of an operator.
class FolderChooser {
  public:
    virtual ~FolderChooser() = default;

    // Lets the operator pick a directory. root: the folder the chooser opens in,
    // empty for the top of the file system; directory on entry: the folder to
    // preselect, empty for none.
    // True with the chosen folder's full path in directory ("/" keeps its final
    // delimiter, any other path has none); false when the operator cancels or
    // no chooser can be shown, directory then unchanged.
    virtual bool BrowseForFolder(const QString& title, const QString& root, QString& directory) = 0;
};

class ScreenLayout;

// The chooser the program uses: Qt's directory dialog, directories only, in
// Chinese dates whatever the locale, cut down to the screen that holds the
// pointer when its own size would not fit (a small screen at a large scaling).
class DialogFolderChooser : public FolderChooser {
  public:
    // screens: where the dialog may go; the application's screens when null.
    explicit DialogFolderChooser(const ScreenLayout* screens = nullptr) : Screens(screens) {}
    bool BrowseForFolder(const QString& title, const QString& root, QString& directory) override;

  private:
    const ScreenLayout* Screens;
};

}  // namespace qolt
