// The documentation's screenshots of the window, taken under a real display
// (e.g. xvfb-run):
//   window_shot OUTPUT.png               the report of a check with failures and a warning
//   window_shot --during-run OUTPUT.png  the progress line midway through checking a big batch
//   window_shot --photo OUTPUT.png       a failed photo's thumbnail beside its report entry
//   window_shot --resized OUTPUT.png     the first one in a window made larger
//   window_shot --batch OUTPUT.png       the summary of a batch of exam sites, a failed one chosen
#include <stdlib.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <QTableWidget>

#include "AppTestSupport.h"
#include "JpegFixtures.h"
#include "app/BatchPanel.h"
#include "app/PhotoPreview.h"
#include "app/ReportPhotos.h"
#include "app/ReportTextEdit.h"
#include "app/RunProgressLine.h"
#include "app/Unit1.h"

namespace {

using namespace qolt::test;

bool Save(QWidget& widget, const char* path) {
    if (widget.grab().save(QString::fromLocal8Bit(path))) return true;
    std::fprintf(stderr, "window_shot: cannot write %s\n", path);
    return false;
}

// The window over program's directory with folder chosen, ready for 检查并压包.
struct ShotWindow {
    ShotWindow(const ProgramDir& program, const std::filesystem::path& folder) {
        seams.Settings = &settings.Store();
        question.Otherwise = false;  // the offer to fix
        seams.Question = &question;
        form = std::make_unique<qolt::TForm1>(chooser, box, program.Str(),
                                              QStringLiteral("photopack"), seams);
        form->show();
        chooser.Answers.push_back(QString::fromUtf8(folder.string()));
        form->Button1->click();
    }
    ScriptedFolderChooser chooser;
    RecordingErrorBox box;
    ScriptedQuestionBox question;
    FreshSettings settings;
    qolt::FormSeams seams;
    std::unique_ptr<qolt::TForm1> form;
};

int ReportShot(const char* output, QSize size = QSize()) {
    ProgramDir program;
    program.AddTool("rar");
    program.AddTool("unrar");
    TempDir photos;
    const std::filesystem::path folder = photos.Path() / "2024年考生照片";
    std::filesystem::create_directory(folder);
    WriteFile(folder / "张三.png", MakePng());
    WriteFile(folder / "李四.jpg", PadToSize(MakeJpeg({390, 567}), 2097152));
    WriteFile(folder / "王五.jpg", MakeJpeg({480, 640}));
    for (const char* name : {"赵六.jpg", "钱七.jpg", "孙八.jpg", "周九.jpg", "吴十.jpg"})
        WriteFile(folder / name, MakeJpeg({390, 567}));

    ShotWindow window(program, folder);
    qolt::TForm1& form = *window.form;
    if (size.isValid()) form.resize(size);
    form.Button2->setFocus();
    QSignalSpy ended(&form, &qolt::TForm1::RunEnded);
    form.Button2->click();
    if (!ended.wait(60000)) return 1;
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    return Save(form, output) && window.box.Boxes.empty() ? 0 : 1;
}

// A passport-style portrait drawn for the shot, as JPEG bytes.
std::string Portrait(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(196, 222, 242));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double w = width, h = height;
    painter.setBrush(QColor(40, 52, 84));  // shoulders
    painter.drawEllipse(QRectF(w * 0.12, h * 0.72, w * 0.76, h * 0.6));
    painter.setBrush(QColor(232, 196, 170));  // neck and face
    painter.drawRect(QRectF(w * 0.43, h * 0.55, w * 0.14, h * 0.2));
    painter.drawEllipse(QRectF(w * 0.33, h * 0.24, w * 0.34, h * 0.4));
    painter.setBrush(QColor(38, 30, 26));  // hair
    painter.drawChord(QRectF(w * 0.31, h * 0.2, w * 0.38, h * 0.3), 0, 180 * 16);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 92);
    return bytes.toStdString();
}

// The report of a check with failures, and the thumbnail of one of them as a
// click on its entry shows it; the screen is grabbed, since the popup is a
// window of its own.
int PhotoShot(const char* output) {
    ProgramDir program;
    program.AddTool("rar");
    program.AddTool("unrar");
    TempDir photos;
    const std::filesystem::path folder = photos.Path() / "2024年考生照片";
    std::filesystem::create_directory(folder);
    WriteFile(folder / "张三.png", MakePng());
    WriteFile(folder / "李四.jpg", PadToSize(Portrait(1200, 1200), 2097152));
    WriteFile(folder / "王五.jpg", Portrait(480, 640));
    for (const char* name : {"赵六.jpg", "钱七.jpg", "孙八.jpg", "周九.jpg", "吴十.jpg"})
        WriteFile(folder / name, MakeJpeg({390, 567}));

    ScriptedFolderChooser chooser;
    RecordingErrorBox box;
    ScriptedQuestionBox question;
    question.Otherwise = false;  // the offer to fix
    FreshSettings settings;
    qolt::FormSeams seams;
    seams.Settings = &settings.Store();
    seams.Question = &question;
    // A plain desktop behind the window, instead of the display's black root.
    QWidget desktop;
    desktop.setPalette(QPalette(QColor(96, 116, 140)));
    desktop.setAutoFillBackground(true);
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();
    qolt::TForm1 form(chooser, box, program.Str(), QStringLiteral("photopack"), seams);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    chooser.Answers.push_back(QString::fromUtf8(folder.string()));
    form.Button1->click();
    QSignalSpy ended(&form, &qolt::TForm1::RunEnded);
    form.Button2->click();
    if (!ended.wait(60000)) return 1;

    QTextDocument* document = form.RichEdit1->document();
    const QTextCursor found = document->find(QStringLiteral("李四.jpg"));
    if (found.isNull()) return 1;
    QTextCursor at(document);
    at.setPosition(found.selectionStart() + 2);
    const QPoint point = form.RichEdit1->cursorRect(at).center();
    QSignalSpy shown(form.Photos, &qolt::ReportPhotos::PhotoShown);
    QTest::mouseClick(form.RichEdit1->viewport(), Qt::LeftButton, {}, point);
    if (!shown.wait(30000)) return 1;
    for (int i = 0; i < 20; ++i) QApplication::processEvents();

    const QWidget& popup = *form.Photos->Preview;
    const QRect area =
        form.frameGeometry().united(popup.frameGeometry()).adjusted(-12, -12, 12, 12);
    const QPixmap shot =
        form.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (!shot.save(QString::fromLocal8Bit(output))) {
        std::fprintf(stderr, "window_shot: cannot write %s\n", output);
        return 1;
    }
    return box.Boxes.empty() ? 0 : 1;
}

// A real run over thousands of photos with the real archiver; the shot is taken
// once the count is well on its way and the time left is known.
int DuringRunShot(const char* output) {
    ProgramDir program;
    if (!program.LinkBuiltTools()) {
        std::fprintf(stderr, "window_shot: the archiver pair is not built in %s\n", QOLT_TOOLS_DIR);
        return 1;
    }
    setenv("QOLT_ARCHIVE_PASSWORD", "k3v9q2m8x7c1z5b4n6a0sd", 1);
    TempDir photos;
    const std::filesystem::path folder = photos.Path() / "全省考生照片";
    std::filesystem::create_directory(folder);
    const std::string photo = MakeJpeg({390, 567});
    for (int i = 1; i <= 80000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "考生%05d.jpg", i);
        WriteFile(folder / name, photo);
    }

    ShotWindow window(program, folder);
    qolt::TForm1& form = *window.form;
    QSignalSpy ended(&form, &qolt::TForm1::RunEnded);
    form.Button2->click();

    bool saved = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QString text = form.ProgressLine->Text->text();
        const int value = form.ProgressLine->Bar->value();
        if (saved || !text.contains(QStringLiteral("剩余约")) || value < 350) return;
        saved = Save(form, output);
        form.CancelRun();
    });
    poll.start(5);
    if (!ended.wait(600000)) return 1;
    if (!saved) std::fprintf(stderr, "window_shot: the run ended before a shot could be taken\n");
    return saved ? 0 : 1;
}

// A parent of six exam sites, one with a failed photo and one with a warning,
// run as a batch; the failed site's row is chosen.
int BatchShot(const char* output) {
    ProgramDir program;
    program.AddScript("rar",
                      "for a in \"$@\"; do case \"$a\" in a|-*) ;; *) : > \"$a\"; break;; "
                      "esac; done\n");
    program.AddTool("unrar");
    setenv("QOLT_ARCHIVE_PASSWORD", "k3v9q2m8x7c1z5b4n6a0sd", 1);
    TempDir photos;
    const std::filesystem::path parent = photos.Path() / "2026年秋季";
    const std::string photo = MakeJpeg({390, 567});
    for (int site = 1; site <= 6; ++site) {
        char name[32];
        std::snprintf(name, sizeof name, "第%02d考点", site);
        const std::filesystem::path folder = parent / name;
        std::filesystem::create_directories(folder);
        for (int i = 1; i <= 30 + site * 7; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "考生%03d.jpg", i);
            WriteFile(folder / file, photo);
        }
        if (site == 3) WriteFile(folder / "张三.png", MakePng());
        if (site == 5) WriteFile(folder / "王五.jpg", MakeJpeg({480, 640}));
    }

    ScriptedFolderChooser chooser;
    RecordingErrorBox box;
    ScriptedQuestionBox question;
    question.Answers.push_back(true);  // the batch
    question.Otherwise = false;
    FreshSettings settings;
    qolt::FormSeams seams;
    seams.Settings = &settings.Store();
    seams.Question = &question;
    qolt::TForm1 form(chooser, box, program.Str(), QStringLiteral("photopack"), seams);
    form.show();
    QSignalSpy ended(&form, &qolt::TForm1::BatchEnded);
    chooser.Answers.push_back(QString::fromUtf8(parent.string()));
    form.Button1->click();
    if (!ended.wait(60000)) return 1;
    form.Sites->Table->setCurrentCell(2, 0);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    return Save(form, output) && box.Boxes.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool duringRun = argc == 3 && std::strcmp(argv[1], "--during-run") == 0;
    const bool photo = argc == 3 && std::strcmp(argv[1], "--photo") == 0;
    const bool resized = argc == 3 && std::strcmp(argv[1], "--resized") == 0;
    const bool batch = argc == 3 && std::strcmp(argv[1], "--batch") == 0;
    if (argc != 2 && !duringRun && !photo && !resized && !batch) {
        std::fprintf(
            stderr,
            "usage: window_shot [--during-run | --photo | --resized | --batch] OUTPUT.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    if (photo) return PhotoShot(argv[2]);
    if (resized) return ReportShot(argv[2], QSize(900, 460));
    if (batch) return BatchShot(argv[2]);
    return duringRun ? DuringRunShot(argv[2]) : ReportShot(argv[1]);
}
