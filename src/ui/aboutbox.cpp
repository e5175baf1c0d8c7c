// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/aboutbox.h"

#include "buildconfig.h"
#include "checks/version.h"
#include "core/translate.h"
#include "ui/dialogfit.h"
#include "ui/linklabel.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The designed client area; longer texts or a larger font get more.
constexpr QSize DesignedSize(298, 213);
// In device-independent pixels: programLogo multiplies it by the screen's ratio, and the label
// takes it as its fixed size.
constexpr QSize LogoSize(130, 57);

// The program's logo, drawn for the screen's pixel density.
QPixmap programLogo(QSize size, qreal ratio)
{
    // At a ratio of 2 the pixmap has 260 x 114 real pixels. With the ratio set before the painter
    // is opened, all drawing below still counts in 130 x 57.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, and the corners outside the rounded box are never
    // painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // One unit is left free on each side, so that the smoothed edge is not cut off by the pixmap's
    // border.
    const QRectF box(1, 1, size.width() - 2, size.height() - 2);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(38, 132, 220));
    fill.setColorAt(1, QColor(16, 82, 160));
    painter.setBrush(fill);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(box, 8, 8);
    // An upward arrow: files going out.
    painter.setBrush(Qt::white);
    // For a height of 57 the arrow runs from its tip at 10 down to 47. Its head spans 12 to 36
    // across, its shaft 19 to 29, clear of the text, which starts at 43.
    const qreal cx = 24, top = 10, bottom = size.height() - 10;
    const QPointF arrow[] = {{cx, top}, {cx + 12, top + 14}, {cx + 5, top + 14}, {cx + 5, bottom},
                             {cx - 5, bottom}, {cx - 5, top + 14}, {cx - 12, top + 14}};
    painter.drawPolygon(arrow, 7);
    QFont font = painter.font();
    font.setBold(true);
    // As large as fits beside the arrow in the font at hand.
    const QString name = QStringLiteral("Parcelo");
    const QRectF textBox = box.adjusted(42, 0, -6, 0);
    // For the 130 x 57 logo the text has a width of 80 and the first size tried is 20 (57 * 0.36,
    // cut to an integer). The last size tried is 7, which stays in the font even when the name is
    // still too wide.
    int pixelSize = int(size.height() * 0.36);
    for (; pixelSize > 6; --pixelSize) {
        font.setPixelSize(pixelSize);
        if (QFontMetricsF(font).horizontalAdvance(name) <= textBox.width())
            break;
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, name);
    return pixmap;
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutBox"));

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    // A lowered outer and a raised inner bevel.
    panel->setFrameShape(QFrame::Box);
    panel->setFrameShadow(QFrame::Sunken);

    // The logo is a link to the service's home page, for the keyboard too.
    ProgramIcon = new LinkLabel(panel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setMargin(0); // the focus mark is drawn on the picture's edge
    ProgramIcon->setPixmap(programLogo(LogoSize, devicePixelRatioF()));
    ProgramIcon->setFixedSize(LogoSize);
    ProgramIcon->setAddress(QUrl(QStringLiteral(PARCELO_HOME_PAGE_URL)));

    // Set here and not in retranslateUi(), so the label reads the same in every language.
    ProductName = new QLabel(QStringLiteral("Parcelo Uploader"), panel);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    Version = new QLabel(panel);
    Version->setObjectName(QStringLiteral("Version"));
    // Lets the user select the version with the mouse and copy it.
    Version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    JvLabelAuthor = new LinkLabel(panel);
    JvLabelAuthor->setObjectName(QStringLiteral("JvLabelAuthor"));
    JvLabelAuthor->setAddress(QUrl(QStringLiteral(PARCELO_AUTHOR_URL)));
    JvLabelWiki = new LinkLabel(panel);
    JvLabelWiki->setObjectName(QStringLiteral("JvLabelWiki"));
    JvLabelWiki->setAddress(QUrl(QStringLiteral(PARCELO_HELP_URL)));
    JvLabelForum = new LinkLabel(panel);
    JvLabelForum->setObjectName(QStringLiteral("JvLabelForum"));
    JvLabelForum->setAddress(QUrl(QStringLiteral(PARCELO_FORUM_URL)));

    auto *names = new QVBoxLayout;
    names->addWidget(ProductName);
    names->addWidget(Version);
    // Takes up the spare height, so both lines stay at the top beside the logo.
    names->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    top->addLayout(names, 1);
    auto *inPanel = new QVBoxLayout(panel);
    inPanel->addLayout(top);
    inPanel->addWidget(JvLabelAuthor);
    inPanel->addWidget(JvLabelWiki);
    inPanel->addWidget(JvLabelForum);
    inPanel->addStretch();

    OKButton = new QPushButton(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    // The box has nothing to hand back; accepting only closes it.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);

    // The version text itself is never translated.
    Version->setText(FileVersionText());
    // Runs once all the widgets exist, since it sets texts through their pointers, and after the
    // version text is in place, so the fitting finds every label filled. Centring follows because
    // the right place depends on the final size.
    retranslateUi();
    CentreOnScreen(this);
    // Enter closes the box; the links are reached with Tab.
    OKButton->setFocus();
}

// Serves both the constructor and a later change of language, so each text that goes through Tr()
// is set here. The dialog is fitted again at the end, as the new texts may be longer or shorter.
void TAboutBox::retranslateUi()
{
    setWindowTitle(Tr("O aplikaci..."));
    JvLabelAuthor->setText(Tr("Oxbend"));
    JvLabelAuthor->setToolTip(Tr("autor programu"));
    JvLabelWiki->setText(Tr("Nápověda"));
    JvLabelForum->setText(Tr("Diskuzní fórum o programu"));
    // The logo is a picture without text, so a screen reader needs a name for it.
    ProgramIcon->setAccessibleName(Tr("Parcelo Uploader"));
    OKButton->setText(Tr("OK"));
    FitDialogToTexts(this, DesignedSize);
}

void TAboutBox::changeEvent(QEvent *event)
{
    // Qt sends this event to widgets when a translator is installed or removed. The base class
    // still gets it afterwards, like every other event.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}
