// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/formupdate.h"

#include "checks/updateinfo.h"
#include "core/format.h"
#include "core/translate.h"
#include "ui/dialogfit.h"
#include "ui/linklabel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The designed window: the client area, the panels' heights and the places
// of the texts in them. Longer texts or a larger font get more room.
constexpr QSize DesignedSize(373, 311);
constexpr int InfoHeight = 73;
constexpr int CurrentTop = 24;
constexpr int NewTop = 40;
constexpr int ProgressHeight = 24;
constexpr QPoint LinkPlace(126, 6);
constexpr int ButtonsHeight = 41;
constexpr QPoint ButtonPlace(149, 8);
constexpr int NewsHeight = DesignedSize.height() - InfoHeight - ProgressHeight - ButtonsHeight;
// The least room between a text and the window's edge.
constexpr int Edge = 8;

// The designed left edge moved along with the window's centre, but never so
// far that the widget leaves the window.
int leftIn(int windowWidth, int designedLeft, int width)
{
    const int left = designedLeft + (windowWidth - DesignedSize.width()) / 2;
    return std::max(Edge, std::min(left, windowWidth - width - Edge));
}

} // namespace

TFormUpdate::TFormUpdate(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FormUpdate"));

    PanelInfo = new QWidget(this);
    PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
    LabelCurrent = new QLabel(PanelInfo);
    LabelCurrent->setObjectName(QStringLiteral("LabelCurrent"));
    LabelCurrent->setTextFormat(Qt::PlainText);
    LabelCurrent->setAlignment(Qt::AlignCenter);
    LabelNew = new QLabel(PanelInfo);
    LabelNew->setObjectName(QStringLiteral("LabelNew"));
    LabelNew->setTextFormat(Qt::PlainText); // the server's text is never rich text
    LabelNew->setAlignment(Qt::AlignCenter);
    QFont bold = LabelNew->font();
    bold.setBold(true);
    LabelNew->setFont(bold);
    QPalette red = LabelNew->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabelNew->setPalette(red);

    PanelProgress = new QWidget(this);
    PanelProgress->setObjectName(QStringLiteral("PanelProgress"));
    LinkUpdateURL = new LinkLabel(PanelProgress);
    LinkUpdateURL->setObjectName(QStringLiteral("LinkUpdateURL"));
    LinkUpdateURL->setAlwaysUnderlined(true);
    QFont linkFont = LinkUpdateURL->font();
    linkFont.setBold(true);
    LinkUpdateURL->setFont(linkFont);

    PanelNews = new QWidget(this);
    PanelNews->setObjectName(QStringLiteral("PanelNews"));
    MemoNews = new QPlainTextEdit(PanelNews);
    MemoNews->setObjectName(QStringLiteral("MemoNews"));
    MemoNews->setReadOnly(true);
    MemoNews->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoNews->setTabChangesFocus(true);
    auto *newsLayout = new QVBoxLayout(PanelNews);
    newsLayout->setContentsMargins(0, 0, 0, 0);
    newsLayout->addWidget(MemoNews);

    PanelButtons = new QWidget(this);
    PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
    ButtonCancel = new QPushButton(PanelButtons);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelInfo);
    layout->addWidget(PanelProgress);
    layout->addWidget(PanelNews, 1);
    layout->addWidget(PanelButtons);

    retranslateUi();
    // Enter closes the window; the link is reached with Tab.
    ButtonCancel->setFocus();
}

void TFormUpdate::retranslateUi()
{
    setWindowTitle(Tr("Parcelo Uploader - Aktualizace"));
    LinkUpdateURL->setText(Tr("Stáhnout novou verzi"));
    ButtonCancel->setText(Tr("Zavřít"));
    MemoNews->setAccessibleName(Tr("Novinky nové verze"));
    if (!runningVersion.isEmpty())
        LabelCurrent->setText(Format(Tr("Používáte verzi %s. Je k dispozici nová verze"), {runningVersion}));
    layOut();
}

void TFormUpdate::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void TFormUpdate::layOut()
{
    for (QWidget *widget : {static_cast<QWidget *>(LabelCurrent), static_cast<QWidget *>(LabelNew),
                            static_cast<QWidget *>(LinkUpdateURL), static_cast<QWidget *>(ButtonCancel)})
        widget->adjustSize();

    // The designed size, or wider and taller where the texts need it.
    int width = DesignedSize.width();
    for (const QWidget *widget : {static_cast<QWidget *>(LabelCurrent), static_cast<QWidget *>(LabelNew),
                                  static_cast<QWidget *>(LinkUpdateURL), static_cast<QWidget *>(ButtonCancel)})
        width = std::max(width, widget->width() + 2 * Edge);
    // The first line comes from the server: never wider than the screen.
    if (const QScreen *shownOn = screen() ? screen() : QGuiApplication::primaryScreen())
        width = std::min(width, std::max(DesignedSize.width(), shownOn->availableGeometry().width()));
    const int newTop = std::max(NewTop, CurrentTop + LabelCurrent->height());
    const int infoHeight = std::max(InfoHeight, newTop + LabelNew->height() + Edge);
    const int progressHeight = std::max(ProgressHeight, LinkPlace.y() + LinkUpdateURL->height());
    const int buttonsHeight = std::max(ButtonsHeight, ButtonPlace.y() + ButtonCancel->height() + Edge);
    PanelInfo->setFixedHeight(infoHeight);
    PanelProgress->setFixedHeight(progressHeight);
    PanelButtons->setFixedHeight(buttonsHeight);
    int height = std::max(DesignedSize.height(), infoHeight + progressHeight + NewsHeight + buttonsHeight);
    // The news box gives up its room on a screen too small for the rest.
    if (const QRect room = RoomOnScreen(this); room.isValid())
        height = std::min(height, std::max(room.height(), infoHeight + progressHeight + buttonsHeight));
    if (minimumSize() != QSize(width, height) || maximumSize() != QSize(width, height))
        setFixedSize(width, height);
    KeepOnScreen(this);

    // Each label as wide as its text, its left edge centring it in the
    // panel: the current version first, then the new one.
    // Integer division drops the fraction toward zero.
    LabelCurrent->move((width - LabelCurrent->width()) / 2, CurrentTop);
    LabelNew->move((width - LabelNew->width()) / 2, newTop);
    LinkUpdateURL->move(leftIn(width, LinkPlace.x(), LinkUpdateURL->width()), LinkPlace.y());
    ButtonCancel->move(leftIn(width, ButtonPlace.x(), ButtonCancel->width()), ButtonPlace.y());
}

void TFormUpdate::Fill(const QString &running, const QString &newVersion, const QStringList &lines,
                       const QString &downloadAddress)
{
    runningVersion = running;
    LabelCurrent->setText(Format(Tr("Používáte verzi %s. Je k dispozici nová verze"), {running}));
    LabelNew->setText(newVersion);
    layOut();
    MemoNews->setPlainText(UpdateInfo::NewsText(lines));
    LinkUpdateURL->setAddress(QUrl(downloadAddress));
}
