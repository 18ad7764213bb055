#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "app/ErrorBox.h"
#include "app/FolderChooser.h"
#include "app/QuestionBox.h"
#include "app/SaveFileChooser.h"
#include "app/ScreenLayout.h"
#include "app/Unit1.h"
#include "app/UrlOpener.h"

class QSettings;
class QTextDocument;
class QWidget;

namespace qolt::test {

// Answers the chooser from a queue: a path is a choice, none a cancel.
class ScriptedFolderChooser : public FolderChooser {
  public:
    struct Call {
        QString Title, Root, Directory;
    };
    std::deque<std::optional<QString>> Answers;
    std::vector<Call> Calls;

    bool BrowseForFolder(const QString& title, const QString& root, QString& directory) override;
};

// Records what would have been shown.
class RecordingErrorBox : public ErrorBox {
  public:
    struct Shown {
        QString Title, Text;
    };
    std::vector<Shown> Boxes;

    void Show(const QString& title, const QString& text) override;
};

// Answers yes/no questions from a queue, then with Otherwise when it is set;
// OnAsk runs while the question is "open".
class ScriptedQuestionBox : public QuestionBox {
  public:
    struct Asked {
        QWidget* Parent;
        QString Title, Text;
    };
    std::deque<bool> Answers;
    std::optional<bool> Otherwise;
    std::vector<Asked> Questions;
    std::function<void()> OnAsk;

    bool Ask(QWidget* parent, const QString& title, const QString& text) override;
};

// Records the URLs it is asked to open, and opens nothing.
class RecordingUrlOpener : public UrlOpener {
  public:
    std::vector<QUrl> Opened;
    bool Succeeds = true;

    bool OpenUrl(const QUrl& url) override;
};

// Answers the save dialog from a queue: a path is a choice, none a cancel.
class ScriptedSaveFileChooser : public SaveFileChooser {
  public:
    struct Call {
        QString Title, Suggested;
    };
    std::deque<std::optional<QString>> Answers;
    std::vector<Call> Calls;

    bool ChooseSaveFile(QWidget* parent, const QString& title, const QString& suggested,
                        QString& path) override;
};

// A desktop made up by the test: screens in device-independent pixels, and the pointer.
class FakeScreens : public ScreenLayout {
  public:
    std::vector<QRect> Screens{QRect(0, 0, 1920, 1080)};
    QPoint Pointer{100, 100};

    std::vector<QRect> AvailableGeometries() const override;
    QPoint PointerPosition() const override;
};

// Settings of their own in a temporary file, empty at first.
class FreshSettings {
  public:
    FreshSettings();
    ~FreshSettings();
    QSettings& Store() { return *Settings; }
    // The same file opened anew, as the next start of the program would find it.
    std::unique_ptr<QSettings> Reopen() const;

  private:
    TempDir Dir;
    std::unique_ptr<QSettings> Settings;
};

// A program directory in a temporary folder, optionally with tool files in its bin/.
class ProgramDir {
  public:
    std::string Str() const { return Dir.Str(); }
    const std::filesystem::path& Path() const { return Dir.Path(); }
    // A stand-in tool that does nothing and succeeds (unrar: and lists the
    // folder beside the archive as verified, as ours does).
    void AddTool(const std::string& name);
    // A stand-in tool: a shell script with body after its "#!/bin/sh" line.
    void AddScript(const std::string& name, const std::string& body);
    // Links the real archiver pair of this build in; false when it is not built.
    bool LinkBuiltTools();

  private:
    TempDir Dir;
};

// The colour of the character at a document position: none when it has no
// colour of its own. Positions of paragraph separators are not asked for.
std::optional<QColor> ColourAt(const QTextDocument& document, int position);

// Clicks 检查并压包 and turns the event loop until the run has ended, its report
// is written and any offer to fix that follows it has been made; false (with a
// test failure) when no run started or it did not end.
bool RunToTheEnd(TForm1& form, int timeoutMs = 30000);

// A window started over a program directory that holds both tools, on a desktop
// big enough for its designed place.
class FormWithTools : public ::testing::Test {
  protected:
    void SetUp() override;
    FreshSettings settings;
    FakeScreens screens;
    ProgramDir program;
    ScriptedFolderChooser chooser;
    RecordingErrorBox box;
    std::unique_ptr<TForm1> form;
};

// A window over the folder 第一批 in a temporary directory, chosen and ready
// for 检查并压包, with stand-in tools that make an (empty) archive and pass
// its test, the archive password set, and every modal a seam. The offer to
// fix that follows a run with failures or warnings is declined unless the
// test queues answers.
class FormOverFolder : public ::testing::Test {
  protected:
    void SetUp() override;
    // Makes the window (seams given here are kept) and chooses the folder.
    void Start(FormSeams seams = {});
    QString FolderText() const { return QString::fromUtf8(folder.string()); }

    const ScopedEnv password{"QOLT_ARCHIVE_PASSWORD", "k3v9q2m8x7c1z5b4n6a0sd"};
    TempDir photos;
    const std::filesystem::path folder = photos.Path() / "第一批";
    ProgramDir program;
    FreshSettings settings;
    FakeScreens screens;
    ScriptedFolderChooser chooser;
    RecordingErrorBox box;
    ScriptedQuestionBox question;
    RecordingUrlOpener opener;
    ScriptedSaveFileChooser saver;
    std::unique_ptr<TForm1> form;
};

// Each paragraph of the document as UTF-8, with the colour of each of its characters.
struct Paragraph {
    std::string Text;
    std::vector<std::optional<QColor>> Colours;
};
std::vector<Paragraph> Paragraphs(const QTextDocument& document);

// Runs act on the next modal widget once it is shown; act must close it.
// Gives up (with a test failure) when none appears within a few seconds.
void OnNextModal(std::function<void(QWidget*)> act);

}  // namespace qolt::test
