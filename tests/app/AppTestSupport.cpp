/*
 * Lets tests drive the Qt form with nobody at the screen: modals are fakes that record each
 * request and answer from queues filled beforehand, while settings and tools live in temporary
 * folders. An empty queue fails the test and counts as a cancel or a no, unless a default is set
 * for questions. The fixtures hand the fakes to TForm1 when they build it, and RunToTheEnd clicks
 * and turns the event loop until the background work is over.
 */
#include "AppTestSupport.h"

#include "VerifiedListScript.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <filesystem>
#include <memory>

namespace qolt::test {

namespace {

// Every test runs under one QApplication, made before the first test and its fixture.
class QtApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // Nothing a test remembers may reach the user's own settings.
        Settings = std::make_unique<TempDir>();
        // setPath leaves existing QSettings objects as they are, so it comes before the
        // application and any form that could open one.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromUtf8(Settings->Path().string()));
        App = std::make_unique<QApplication>(Argc, Argv);
    }
    void TearDown() override {
        App.reset();
        Settings.reset();
    }

  private:
    std::unique_ptr<TempDir> Settings;
    // QApplication keeps using the count and the array, so both are members declared before App
    // and are destroyed after it.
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
    // Recorded before the answer is written, so Directory holds the folder the caller started
    // from. A cancel leaves the caller's value untouched.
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

bool ScriptedQuestionBox::Ask(QWidget* parent, const QString& title, const QString& text) {
    // Recorded before OnAsk, which may throw: the question is then still on record and no answer
    // is used up. OnAsk may also queue the answer itself.
    Questions.push_back({parent, title, text});
    if (OnAsk) OnAsk();
    // Queued answers come first: with true queued and Otherwise false, the first question gets yes
    // and later ones no.
    if (Answers.empty() && Otherwise) return *Otherwise;
    if (Answers.empty()) {
        ADD_FAILURE() << "a question was asked without a prepared answer";
        return false;
    }
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
}

bool RecordingUrlOpener::OpenUrl(const QUrl& url) {
    Opened.push_back(url);
    return Succeeds;
}

bool ScriptedSaveFileChooser::ChooseSaveFile(QWidget*, const QString& title,
                                             const QString& suggested, QString& path) {
    Calls.push_back({title, suggested});
    if (Answers.empty()) {
        ADD_FAILURE() << "the save dialog was opened without a prepared answer";
        return false;
    }
    const std::optional<QString> answer = Answers.front();
    Answers.pop_front();
    if (!answer) return false;
    path = *answer;
    return true;
}

std::vector<QRect> FakeScreens::AvailableGeometries() const {
    return Screens;
}

QPoint FakeScreens::PointerPosition() const {
    return Pointer;
}

// Reopen needs Dir, which is declared, and so constructed, before Settings.
FreshSettings::FreshSettings() : Settings(Reopen()) {}

FreshSettings::~FreshSettings() = default;

std::unique_ptr<QSettings> FreshSettings::Reopen() const {
    return std::make_unique<QSettings>(QString::fromUtf8((Dir.Path() / "photopack.ini").string()),
                                       QSettings::IniFormat);
}

void ProgramDir::AddTool(const std::string& name) {
    // A tester that succeeds reports what it verified, as ours does.
    AddScript(name, std::string(name == "unrar" ? VerifiedListScript : "") + "exit 0\n");
}

void ProgramDir::AddScript(const std::string& name, const std::string& body) {
    std::filesystem::create_directories(Dir.Path() / "bin");
    WriteFile(Dir.Path() / "bin" / name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(Dir.Path() / "bin" / name, std::filesystem::perms::owner_all);
}

bool ProgramDir::LinkBuiltTools() {
    const std::filesystem::path built(QOLT_TOOLS_DIR);
    // Both are looked for before anything is made, so false leaves the program directory
    // unchanged. A tool already added under either name would make create_symlink throw.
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
        // Fragment positions count from the start of the document, not of the block: one at 10
        // with length 4 covers 10 to 13.
        if (position < fragment.position() || position >= fragment.position() + fragment.length())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        // Without this property foreground() gives a default brush, whose colour would pass for a
        // real black.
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
        // length() counts the paragraph separator, so an empty block gives no colours. Positions
        // are UTF-16 units while Text is UTF-8: 照片 has two colours and six bytes.
        for (int i = 0; i < block.length() - 1; ++i)
            p.Colours.push_back(ColourAt(document, block.position() + i));
        out.push_back(std::move(p));
    }
    return out;
}

// Call this before the code that opens the modal: exec() blocks there, and the timer fires in the
// modal's own event loop.
void OnNextModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ticks, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            // Deleted later, since the running lambda, with act inside it, belongs to the timer's
            // connection. The timer is stopped first so that it can't fire again if act turns the
            // event loop.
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

bool RunToTheEnd(TForm1& form, int timeoutMs) {
    QSignalSpy ended(&form, &TForm1::RunEnded);
    form.Button2->click();
    // A short run may be over before click() returns, so an end already counted also proves a
    // start.
    if (!form.IsRunning() && ended.count() == 0) {
        ADD_FAILURE() << "检查并压包 started no run";
        return false;
    }
    // wait() needs a new signal and would time out on one that came earlier.
    if (ended.count() == 0 && !ended.wait(timeoutMs)) {
        ADD_FAILURE() << "the run did not end within " << timeoutMs << " ms";
        return false;
    }
    // The scan behind the offer to fix may end after the run; its end is a posted event.
    if (!QThreadPool::globalInstance()->waitForDone(timeoutMs)) {
        ADD_FAILURE() << "the pool's work did not end within " << timeoutMs << " ms";
        return false;
    }
    QCoreApplication::processEvents();
    return true;
}

void FormWithTools::SetUp() {
    program.AddTool("rar");
    program.AddTool("unrar");
    FormSeams seams;
    seams.Screens = &screens;
    seams.Settings = &settings.Store();
    form =
        std::make_unique<TForm1>(chooser, box, program.Str(), QStringLiteral("photopack"), seams);
}

}  // namespace qolt::test

namespace qolt::test {

// The form is left to Start, so a test can change tools or folders first.
void FormOverFolder::SetUp() {
    std::filesystem::create_directory(folder);
    // The archive is the first argument that is neither the command nor a switch.
    program.AddScript("rar",
                      "for a in \"$@\"; do case \"$a\" in a|-*) ;; *) : > \"$a\"; break;; "
                      "esac; done\n");
    program.AddTool("unrar");
    question.Otherwise = false;
}

void FormOverFolder::Start(FormSeams seams) {
    // These five replace what the caller set; its other seams pass through. They point at members
    // declared before form, which is therefore destroyed first.
    seams.Screens = &screens;
    seams.Settings = &settings.Store();
    seams.Question = &question;
    seams.Opener = &opener;
    seams.SaveChooser = &saver;
    form = std::make_unique<TForm1>(chooser, box, program.Str(), QStringLiteral("photopack"),
                                    std::move(seams));
    ASSERT_TRUE(box.Boxes.empty());
    chooser.Answers.push_back(FolderText());
    form->Button1->click();
    ASSERT_TRUE(form->Button2->isEnabled());
}

}  // namespace qolt::test
