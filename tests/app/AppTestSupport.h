#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ErrorBox.h"
#include "FolderChooser.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "Unit1.h"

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

// A program directory in a temporary folder, optionally with tool files in its bin/.
class ProgramDir {
  public:
    std::string Str() const { return Dir.Str(); }
    const std::filesystem::path& Path() const { return Dir.Path(); }
    void AddTool(const std::string& name);
    // Links the real archiver pair of this build in; false when it is not built.
    bool LinkBuiltTools();

  private:
    TempDir Dir;
};

// The colour of the character at a document position: none when it has no
// colour of its own. Positions of paragraph separators are not asked for.
std::optional<QColor> ColourAt(const QTextDocument& document, int position);

// A window started over a program directory that holds both tools.
class FormWithTools : public ::testing::Test {
  protected:
    void SetUp() override;
    ProgramDir program;
    ScriptedFolderChooser chooser;
    RecordingErrorBox box;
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
