/*
 * Builds a tooltip-like window of three stacked labels and fills it for one photo at a time.
 * ShowPhoto turns the raw RGB bytes in the facts into a pixmap, or shows a sentence in its place,
 * then sets the name and the facts text. Only then does it take the window's size and choose a
 * place beside the pointer, since the height depends on the texts. The same window is filled again
 * for the next photo.
 */
#include "PhotoPreview.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <string>

#include "ShownText.h"
#include "fix/DescribePhoto.h"

namespace qolt {
namespace {

constexpr int TextWidth = 260;
// Below and to the right of the pointer, clear of its arrow.
const QPoint PointerGap(14, 20);

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Null when a side is not positive or the byte count does not match, which ShowPhoto takes as no
// picture. A thumbnail of 200 by 150 must bring exactly 90,000 bytes, so QImage never reads past
// the buffer.
QPixmap Thumbnail(const PhotoFacts& facts) {
    const auto width = static_cast<int>(facts.ThumbnailWidth);
    const auto height = static_cast<int>(facts.ThumbnailHeight);
    if (width <= 0 || height <= 0 ||
        facts.ThumbnailRgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        return {};
    // The rows are packed, so their length is given: QImage would otherwise expect each row to
    // fill a multiple of four bytes, 452 instead of 450 for a width of 150. The image only borrows
    // the buffer.
    const QImage rows(facts.ThumbnailRgb.data(), width, height, width * 3, QImage::Format_RGB888);
    return QPixmap::fromImage(rows);  // copies the pixels
}

QLabel* PlainLabel(QWidget* parent, const char* objectName) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    // File names are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

PhotoPreview::PhotoPreview(QWidget* owner)
    : QFrame(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput) {
    setObjectName(QStringLiteral("PhotoPreview"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);

    Image = PlainLabel(this, "PhotoImage");
    Image->setAlignment(Qt::AlignCenter);
    Image->setMinimumHeight(ThumbnailBox);
    Name = PlainLabel(this, "PhotoName");
    QFont bold = Name->font();
    bold.setBold(true);
    Name->setFont(bold);
    Name->setWordWrap(true);
    Facts = PlainLabel(this, "PhotoFacts");
    Facts->setWordWrap(true);
    for (QLabel* label : {Image, Name, Facts}) label->setFixedWidth(TextWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    column->addWidget(Image);
    column->addWidget(Name);
    column->addWidget(Facts);
    // The window follows the layout's size hint, so it grows and shrinks with the wrapped texts.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

void PhotoPreview::ShowPhoto(const QString& name, const PhotoFacts& facts, QPoint globalPos) {
    const QPixmap thumbnail = Thumbnail(facts);
    if (thumbnail.isNull()) {
        Image->setPixmap(QPixmap());
        Image->setText(QStringLiteral("（无法显示这张相片）"));
    } else {
        Image->setText(QString());
        Image->setPixmap(thumbnail);
    }
    Name->setText(ShownText(name));
    Facts->setText(FromUtf8(PhotoFactsText(facts)));
    // Must come before size() is read below, or the place would be worked out from the previous
    // photo's size.
    adjustSize();

    QRect place(globalPos + PointerGap, size());
    const QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        // Above or to the left of the pointer where below or right does not fit.
        if (place.right() > room.right()) place.moveRight(globalPos.x() - PointerGap.x());
        if (place.bottom() > room.bottom()) place.moveBottom(globalPos.y() - PointerGap.x());
        // The left and top edges are held last, so a window that fits on neither side of the
        // pointer still shows its beginning.
        place.moveLeft(std::max(place.left(), room.left()));
        place.moveTop(std::max(place.top(), room.top()));
    }
    move(place.topLeft());
    show();
    raise();
}

}  // namespace qolt
