// Desktop manners: where the window opens, the folder the chooser starts in,
// dropped folders, Return on a button.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "AppTestSupport.h"
#include "app/FolderChoice.h"
#include "app/ReportTextEdit.h"
#include "app/RunProgressLine.h"
#include "app/ScreenLayout.h"
#include "app/Unit1.h"
#include "run-model/ReportView.h"

namespace qolt {
namespace {

namespace fs = std::filesystem;

// Takes the path's narrow string as UTF-8, so the Chinese folder names below compare equal to the
// form's QString text.
QString Q(const fs::path& path) {
    return QString::fromUtf8(path.string());
}

struct PlaceCase {
    const char* Name;
    std::vector<QRect> Screens;
    QPoint Pointer;
    // The top left corner of the frame, not of the client area.
    QPoint Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlaceCase; a failure then shows the case's name rather than a dump of its bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.Name;
}

// A 1280 x 900 screen (minus a 32 pixel panel) at each scaling, in device-independent pixels.
const QRect At100(0, 0, 1280, 868);
// 868 / 1.5 is 578.67, cut to 578. The panel is scaled along with the screen here, while the form
// test further down takes off 32 after scaling.
const QRect At150(0, 0, 853, 578);
const QRect At200(0, 0, 640, 434);
const QMargins Frame(4, 30, 4, 4);  // the window is 704 x 378 with its frame

class WindowPlace : public ::testing::TestWithParam<PlaceCase> {};

// The designed corner (235, 316) stands only if the framed window fits within one screen from
// there: 235 + 704 = 939 across and 316 + 378 = 694 down. One pixel less in height and both
// coordinates are centred instead: (939 - 704) / 2 = 117 and (693 - 378) / 2 = 157. An axis too
// short for the window starts at the screen's edge, so that a negative offset never pushes the
// caption or the left side out of view.
TEST_P(WindowPlace, DesignedWhenItFitsElseCentredOnThePointersScreen) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(ChooseWindowPosition(c.Screens, c.Pointer, QSize(696, 344), Frame, QPoint(235, 316)),
              c.Expected);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowPlace,
    ::testing::Values(
        PlaceCase{"At100Percent", {At100}, {10, 10}, {235, 316}},
        PlaceCase{"At150Percent", {At150}, {10, 10}, {(853 - 704) / 2, (578 - 378) / 2}},
        PlaceCase{"At200PercentKeepsTheCaptionOnScreen", {At200}, {10, 10}, {0, 28}},
        PlaceCase{"JustFits", {QRect(0, 0, 939, 694)}, {10, 10}, {235, 316}},
        PlaceCase{"OnePixelShort", {QRect(0, 0, 939, 693)}, {10, 10}, {117, 157}},
        PlaceCase{"PointerOnTheSecondScreen",
                  {At150, QRect(853, 0, 1920, 1050)},
                  {1000, 500},
                  {853 + (1920 - 704) / 2, (1050 - 378) / 2}},
        PlaceCase{"PointerNowhereTakesTheFirst", {At150}, {-50, -50}, {74, 100}},
        PlaceCase{"SpanningTwoScreensIsNotFitting",
                  {QRect(0, 0, 640, 1024), QRect(640, 0, 640, 1024)},
                  {700, 10},
                  {640, (1024 - 378) / 2}},  // too wide to centre: its left edge stays on
        PlaceCase{"FitsOnTheSecondScreen",
                  {QRect(-1920, 0, 1920, 1080), QRect(0, 0, 1280, 1024)},
                  {-100, 10},
                  {235, 316}},
        PlaceCase{"NoScreensKnown", {}, {0, 0}, {235, 316}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return info.param.Name; });

// Common screens at each scaling, in device-independent pixels less a 32-pixel
// panel: the whole window fits the available area, at its designed size where
// that fits and as the smallest it can be made; the report takes what is added.
TEST(FormPlace, TheWindowFitsTheAvailableAreaAtEachScaling) {
    struct Case {
        int Width, Height;  // physical pixels
        double Scale;
        // Expected is the frame's corner, while Size is the client area without the frame.
        QPoint Expected;
        QSize Size;
    };
    // At 1280 x 800 and scale 2 the area is 640 x 368, smaller than the framed 704 x 378 both
    // ways, so the client shrinks to 640 - 8 = 632 by 368 - 34 = 334. At 1280 x 900 and scale 2
    // only the width is short: 418 leaves room for the full height, centred at 20. At 1920 x 1080
    // and scale 1.5 the height of 688 is six short of the 694 the designed corner needs, so the
    // window keeps its size but is centred.
    for (const Case& c : std::vector<Case>{
             {1280, 800, 1.0, {235, 316}, {696, 344}},
             {1280, 800, 1.5, {(853 - 704) / 2, (501 - 378) / 2}, {696, 344}},
             {1280, 800, 2.0, {0, 0}, {632, 334}},
             {1920, 1080, 1.0, {235, 316}, {696, 344}},
             {1920, 1080, 1.5, {(1280 - 704) / 2, (688 - 378) / 2}, {696, 344}},
             {1920, 1080, 2.0, {(960 - 704) / 2, (508 - 378) / 2}, {696, 344}},
             {1280, 900, 2.0, {0, (418 - 378) / 2}, {632, 344}},
         }) {
        const QRect area(0, 0, static_cast<int>(c.Width / c.Scale),
                         static_cast<int>(c.Height / c.Scale) - 32);
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " at " << c.Scale);
        // The form is declared after everything it is given, so it is destroyed first and its
        // seams never point at dead objects.
        test::ProgramDir program;
        program.AddTool("rar");
        program.AddTool("unrar");
        test::FakeScreens screens;
        screens.Screens = {area};
        test::FreshSettings settings;
        test::ScriptedFolderChooser chooser;
        test::RecordingErrorBox box;
        FormSeams seams;
        seams.Screens = &screens;
        seams.Settings = &settings.Store();
        TForm1 form(chooser, box, program.Str(), QStringLiteral("photopack"), seams);
        // pos() counts from the frame but size() leaves the frame out, so the margins are added
        // back before comparing with the area.
        EXPECT_TRUE(area.contains(QRect(form.pos(), form.size().grownBy(Frame))));
        EXPECT_EQ(form.pos(), c.Expected);
        EXPECT_EQ(form.size(), c.Size);
        EXPECT_EQ(form.minimumSize(), c.Size);
        // A small screen lowers the minimum size without fixing the window: it can still be made
        // wider than the screen.
        EXPECT_GT(form.maximumWidth(), c.Width);

        // Every control stays inside the window, the buttons at its right edge.
        form.show();
        for (QWidget* control :
             {static_cast<QWidget*>(form.Edit1), static_cast<QWidget*>(form.Button1),
              static_cast<QWidget*>(form.Button2), static_cast<QWidget*>(form.RichEdit1)})
            EXPECT_TRUE(form.rect().contains(control->geometry()))
                << control->objectName().toStdString();
        // right() is the last pixel inside the button, x + width - 1. At the width of 900 used
        // below that is 788 + 89 - 1 = 876, which leaves the same 24 as 696 - 672.
        EXPECT_EQ(form.width() - form.Button2->geometry().right(), 696 - 672);

        // One set of rectangles serves all the cases: a window that started at 632 wide must lay
        // out exactly as one that started at 696, so no offset from the shrunken start may remain.
        // The progress line lies over the bottom of the report, one pixel inside its left, right
        // and bottom edges.
        form.resize(900, 500);
        QCoreApplication::processEvents();
        EXPECT_EQ(form.RichEdit1->geometry(), QRect(8, 48, 885, 445));
        EXPECT_EQ(form.Button2->geometry(), QRect(788, 16, 89, 25));
        EXPECT_EQ(form.Edit1->geometry(), QRect(168, 16, 549, 21));
        EXPECT_EQ(form.ProgressLine->geometry(), QRect(9, 463, 883, 29));
        form.close();
    }
}

class FormDesktop : public test::FormWithTools {
  protected:
    // Returns the root the chooser was opened with, which is settled before the answer is given.
    // The effect of an answer therefore shows only in the result of the next call.
    QString Browse(const std::optional<QString>& answer) {
        chooser.Answers.push_back(answer);
        form->Button1->click();
        return chooser.Calls.back().Root;
    }
    test::TempDir places;
};

TEST_F(FormDesktop, TheChooserOpensBesideTheLastChoiceAcrossStartsAndPreselectsNothing) {
    const fs::path first = places.Path() / "考场" / "第一批";
    const fs::path second = places.Path() / "其他" / "第二批";
    fs::create_directories(first);
    fs::create_directories(second);

    EXPECT_EQ(Browse(Q(first)), QDir::homePath());
    EXPECT_EQ(Browse(std::nullopt), Q(first.parent_path()));
    EXPECT_EQ(Browse(Q(second)), Q(first.parent_path()));  // a cancel remembers nothing
    EXPECT_EQ(Browse(std::nullopt), Q(second.parent_path()));
    for (const auto& call : chooser.Calls) EXPECT_TRUE(call.Directory.isEmpty());

    // The next start of the program finds it again.
    form.reset();
    // The new form gets its own QSettings object and the old form is gone, so the remembered
    // folder can reach it only through the settings.
    const std::unique_ptr<QSettings> reopened = settings.Reopen();
    FormSeams seams;
    seams.Screens = &screens;
    seams.Settings = reopened.get();
    form =
        std::make_unique<TForm1>(chooser, box, program.Str(), QStringLiteral("photopack"), seams);
    EXPECT_EQ(Browse(std::nullopt), Q(second.parent_path()));
    EXPECT_TRUE(form->Edit1->text().isEmpty());  // remembered for the chooser only
}

// Sends a drag over the window and, when it is taken, the drop; true when the window took it.
bool DropOn(TForm1& form, const QList<QUrl>& urls) {
    // The window must give the same answer to both events, and that answer is returned.
    QMimeData data;
    data.setUrls(urls);
    const QPointF at(300, 200);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    // Sent whatever the answer to the enter was. Qt delivers a drop to the widget that accepted
    // the enter, so the enter has to come first.
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    EXPECT_EQ(enter.isAccepted(), drop.isAccepted());
    return drop.isAccepted();
}

TEST_F(FormDesktop, ADroppedFolderIsTakenAsTheChosenOne) {
    const fs::path folder = places.Path() / "照片 2024";
    fs::create_directories(folder / "子");
    form->View().AddLine("旧报告");
    // The URL ends in 子/../, so the field shows the bare folder only if the path is cleaned and
    // its final delimiter dropped. The subfolder is created above so that the path exists.
    ASSERT_TRUE(DropOn(*form, {QUrl::fromLocalFile(Q(folder / "子") + QStringLiteral("/../"))}));
    EXPECT_EQ(form->Edit1->text(), Q(folder));
    EXPECT_EQ(form->View().Text(), "");
    EXPECT_TRUE(form->Button2->isEnabled());
    EXPECT_EQ(Browse(std::nullopt), Q(places.Path()));  // remembered like a chosen one
    EXPECT_TRUE(box.Boxes.empty());
}

TEST_F(FormDesktop, AnythingButOneLocalFolderIsRefused) {
    const fs::path folder = places.Path() / "第一批";
    const fs::path other = places.Path() / "第二批";
    fs::create_directories(folder);
    fs::create_directories(other);
    test::WriteFile(places.Path() / "张三.jpg", "x");
    struct Case {
        const char* Name;
        QList<QUrl> Urls;
    };
    for (const Case& c : std::vector<Case>{
             {"a file", {QUrl::fromLocalFile(Q(places.Path() / "张三.jpg"))}},
             {"a folder and a file",
              {QUrl::fromLocalFile(Q(folder)), QUrl::fromLocalFile(Q(places.Path() / "张三.jpg"))}},
             {"a remote folder", {QUrl(QStringLiteral("sftp://host/srv/photos/"))}},
             {"a folder that is not there", {QUrl::fromLocalFile(Q(places.Path() / "无"))}},
             {"nothing", {}},
         }) {
        // Puts text in the view before each drop, so a refused drop that still emptied it would be
        // caught.
        form->View().AddLine("报告");
        EXPECT_FALSE(DropOn(*form, c.Urls)) << c.Name;
        EXPECT_TRUE(form->Edit1->text().isEmpty()) << c.Name;
        EXPECT_FALSE(form->Button2->isEnabled()) << c.Name;
        EXPECT_NE(form->View().Text(), "") << c.Name;
    }
    // Text that names a folder is not a folder.
    QMimeData text;
    // Asks DroppedItems directly: the folder exists and the text is its exact path, but the data
    // holds no URLs, so nothing is found.
    text.setText(Q(folder));
    EXPECT_TRUE(DroppedItems(text).empty());
    // The fields leave drops to the window.
    EXPECT_FALSE(form->Edit1->acceptDrops());
    EXPECT_FALSE(form->RichEdit1->acceptDrops());
    // A QTextEdit receives drops on its viewport, so turning them off on the outer widget alone
    // would not be enough.
    EXPECT_FALSE(form->RichEdit1->viewport()->acceptDrops());
}

TEST_F(FormDesktop, NoDropIsTakenDuringARun) {
    const fs::path folder = places.Path() / "第一批";
    const fs::path other = places.Path() / "第二批";
    fs::create_directories(folder);
    fs::create_directories(other);
    FormSeams seams;
    seams.Screens = &screens;
    seams.Settings = &settings.Store();
    // Set by the test while the operation polls it from another thread, hence atomic. The
    // operation holds it by reference, so the run has to end before this goes out of scope; the
    // last wait sees to that.
    std::atomic<bool> release{false};
    seams.Operation = [&release](const CheckAndPackRequest&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return CheckAndPackResult{};
    };
    form =
        std::make_unique<TForm1>(chooser, box, program.Str(), QStringLiteral("photopack"), seams);
    ASSERT_TRUE(DropOn(*form, {QUrl::fromLocalFile(Q(folder))}));
    // Made before the click, so that the end of the run cannot be missed.
    QSignalSpy ended(form.get(), &TForm1::RunEnded);
    form->Button2->click();
    ASSERT_TRUE(form->IsRunning());
    EXPECT_FALSE(DropOn(*form, {QUrl::fromLocalFile(Q(other))}));
    EXPECT_EQ(form->Edit1->text(), Q(folder));
    release = true;
    ASSERT_TRUE(ended.wait(30000));
}

struct KeyCase {
    const char* Name;
    bool Check;  // the key goes to 检查并压包, else to 浏览
    Qt::Key Key;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.Name;
}

// Takes the parameter from WithParamInterface because the form fixture already brings the test
// base class; TestWithParam would add a second one.
class FormKeys : public test::FormWithTools, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FormKeys, PressesTheFocusedButton) {
    const KeyCase& c = GetParam();
    test::TempDir places;
    form->show();
    // hasFocus() is true only in the active window, so the window has to be up before the focus is
    // set.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The check button is disabled until a folder is chosen, and a disabled button cannot take the
    // focus.
    if (c.Check) {
        chooser.Answers.push_back(Q(places.Path()));
        form->Button1->click();
    }
    QPushButton* button = c.Check ? form->Button2 : form->Button1;
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    // Answers the chooser when the key goes to browse. For the check button it stays unused, and
    // the single call counted below is the click above.
    chooser.Answers.push_back(std::nullopt);
    QSignalSpy ended(form.get(), &TForm1::RunEnded);
    QTest::keyClick(button, c.Key);
    if (c.Check) {
        EXPECT_TRUE(form->IsRunning() || ended.count() == 1);
        // The count is looked at first because wait() returns true only for a new signal and would
        // time out if the run had already ended.
        EXPECT_TRUE(ended.count() == 1 || ended.wait(30000));
        EXPECT_EQ(chooser.Calls.size(), 1u);
    } else {
        EXPECT_EQ(chooser.Calls.size(), 1u);
        EXPECT_FALSE(form->IsRunning());
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, FormKeys,
                         ::testing::Values(KeyCase{"BrowseReturn", false, Qt::Key_Return},
                                           KeyCase{"BrowseEnter", false, Qt::Key_Enter},
                                           KeyCase{"BrowseSpace", false, Qt::Key_Space},
                                           KeyCase{"CheckReturn", true, Qt::Key_Return},
                                           KeyCase{"CheckEnter", true, Qt::Key_Enter},
                                           KeyCase{"CheckSpace", true, Qt::Key_Space}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return info.param.Name;
                         });

}  // namespace
}  // namespace qolt
