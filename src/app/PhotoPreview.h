#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace qolt {

struct PhotoFacts;

// The small window beside the pointer that shows one photo of the report: its
// thumbnail (or that there is none to show), its name, and what it is against
// what the system needs. It takes no input, like a tooltip.
class PhotoPreview : public QFrame {
    Q_OBJECT

  public:
    // Box of the thumbnail, in pixels: the photo is fitted into it.
    static constexpr int ThumbnailBox = 200;

    explicit PhotoPreview(QWidget* owner);

    QLabel* Image = nullptr;
    QLabel* Name = nullptr;
    QLabel* Facts = nullptr;

    // Fills the window and shows it near globalPos, inside that point's screen.
    void ShowPhoto(const QString& name, const PhotoFacts& facts, QPoint globalPos);
};

}  // namespace qolt
