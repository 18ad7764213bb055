#include "AppTestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <filesystem>
#include <memory>

namespace qolt::test {

namespace {

// Every test runs under one QApplication, made before the first test and its fixture.
class QtApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { App = std::make_unique<QApplication>(Argc, Argv); }
    void TearDown() override { App.reset(); }

  private:
    int Argc = 1;
    char Name[10] = "app_tests";
    char* Argv[2] = {Name, nullptr};
    std::unique_ptr<QApplication> App;
};

const ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

bool ScriptedFolderChooser::BrowseForFolder(const QString& title, const QString& root,
                                            QString& directory) {
    Calls.push_back({title, root, directory});
    if (Answers.empty()) {
        ADD_FAILURE() << "the chooser was opened without a prepared answer";
        return false;
    }
    const std::optional<QString> answer = Answers.front();
    Answers.pop_front();
    if (!answer) return false;
    directory = *answer;
    return true;
}

void RecordingErrorBox::Show(const QString& title, const QString& text) {
    Boxes.push_back({title, text});
}

void ProgramDir::AddTool(const std::string& name) {
    std::filesystem::create_directories(Dir.Path() / "bin");
    WriteFile(Dir.Path() / "bin" / name, "#!/bin/sh\nexit 0\n");
}

bool ProgramDir::LinkBuiltTools() {
    const std::filesystem::path built(QOLT_TOOLS_DIR);
    if (!std::filesystem::exists(built / "rar") || !std::filesystem::exists(built / "unrar"))
        return false;
    std::filesystem::create_directories(Dir.Path() / "bin");
    for (const char* tool : {"rar", "unrar"})
        std::filesystem::create_symlink(built / tool, Dir.Path() / "bin" / tool);
    return true;
}

std::optional<QColor> ColourAt(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (position < fragment.position() || position >= fragment.position() + fragment.length())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        if (!format.hasProperty(QTextFormat::ForegroundBrush)) return std::nullopt;
        return format.foreground().color();
    }
    ADD_FAILURE() << "no character at document position " << position;
    return std::nullopt;
}

std::vector<Paragraph> Paragraphs(const QTextDocument& document) {
    std::vector<Paragraph> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        Paragraph p;
        p.Text = block.text().toUtf8().toStdString();
        for (int i = 0; i < block.length() - 1; ++i)
            p.Colours.push_back(ColourAt(document, block.position() + i));
        out.push_back(std::move(p));
    }
    return out;
}

void OnNextModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ticks, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
            return;
        }
        if (++*ticks > 500) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window appeared";
        }
    });
    timer->start(10);
}

void FormWithTools::SetUp() {
    program.AddTool("rar");
    program.AddTool("unrar");
    form = std::make_unique<TForm1>(chooser, box, program.Str(), QStringLiteral("photopack"));
}

}  // namespace qolt::test
