/*
 * Shows the packed archive's name beside buttons for opening its folder and copying its path. The
 * bar starts hidden; ShowArchive stores the path and reveals it, and ShowCopied reuses that path,
 * so it belongs after ShowArchive. Both go through SetText, which fits the text to the label and
 * keeps it whole in the tool tip.
 */
#include "PackedBar.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ShownText.h"
#include "run-front/WindowTexts.h"

namespace qolt {

PackedBar::PackedBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PackedBar"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    Text = new QLabel(this);
    Text->setObjectName(QStringLiteral("PackedText"));
    Text->setTextFormat(Qt::PlainText);
    OpenFolderButton = new QPushButton(QStringLiteral("打开所在文件夹"), this);
    OpenFolderButton->setObjectName(QStringLiteral("OpenFolderButton"));
    OpenFolderButton->setFixedSize(105, 23);
    OpenFolderButton->setAutoDefault(true);
    CopyPathButton = new QPushButton(QStringLiteral("复制路径"), this);
    CopyPathButton->setObjectName(QStringLiteral("CopyPathButton"));
    CopyPathButton->setFixedSize(75, 23);
    CopyPathButton->setAutoDefault(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 4, 2);
    row->setSpacing(8);
    row->addWidget(Text, 1);
    row->addWidget(OpenFolderButton);
    row->addWidget(CopyPathButton);
    hide();
}

void PackedBar::ShowArchive(const QString& path) {
    Path = path;
    SetText(QString::fromUtf8(ArchiveNameLead) + QFileInfo(path).fileName());
    show();
    // Brings the bar above sibling widgets that overlap it.
    raise();
}

void PackedBar::ShowCopied() {
    SetText(QString::fromUtf8(CopiedPathLead) + Path);
}

void PackedBar::SetText(const QString& given) {
    const QString text = ShownText(given);
    // The label's room once the buttons have theirs; a long path loses its middle.
    const int room = width() - OpenFolderButton->width() - CopyPathButton->width() - 30;
    // At a width of 400 the room is 400 - 105 - 75 - 30 = 190 pixels; the 30 covers the side
    // margins (6 + 4) and two gaps of 8, with 4 to spare. A very narrow bar still gets 60.
    Text->setText(Text->fontMetrics().elidedText(text, Qt::ElideMiddle, std::max(room, 60)));
    // Marked up so that a name is never read as markup itself.
    Text->setToolTip(QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
                     QStringLiteral("</p>"));
}

}  // namespace qolt
