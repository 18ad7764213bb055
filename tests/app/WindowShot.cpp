// Opens the window over a generated batch with failures and warnings, runs the
// check, and saves the window's image: the screenshot of the documentation.
// Usage: window_shot OUTPUT.png   (under a real display, e.g. xvfb-run)
#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>
#include <filesystem>

#include "AppTestSupport.h"
#include "JpegFixtures.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_shot OUTPUT.png\n");
        return 2;
    }
    QApplication app(argc, argv);

    using namespace qolt::test;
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

    ScriptedFolderChooser chooser;
    RecordingErrorBox box;
    qolt::TForm1 form(chooser, box, program.Str(), QStringLiteral("photopack"));
    form.show();
    chooser.Answers.push_back(QString::fromUtf8(folder.string()));
    form.Button1->click();
    form.Button2->setFocus();
    form.Button2->click();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();

    if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "window_shot: cannot write %s\n", argv[1]);
        return 1;
    }
    return box.Boxes.empty() ? 0 : 1;
}
