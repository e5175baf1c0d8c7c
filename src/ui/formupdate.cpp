#include "ui/formupdate.h"

#include "checks/updateinfo.h"
#include "core/format.h"
#include "core/translate.h"
#include "ui/linklabel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TFormUpdate::TFormUpdate(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FormUpdate"));
    setFixedSize(373, 311);

    PanelInfo = new QWidget(this);
    PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
    PanelInfo->setFixedHeight(73);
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
    PanelProgress->setFixedHeight(24);
    LinkUpdateURL = new LinkLabel(PanelProgress);
    LinkUpdateURL->setObjectName(QStringLiteral("LinkUpdateURL"));
    LinkUpdateURL->setAlwaysUnderlined(true);
    QFont linkFont = LinkUpdateURL->font();
    linkFont.setBold(true);
    LinkUpdateURL->setFont(linkFont);
    LinkUpdateURL->move(126, 6);

    PanelNews = new QWidget(this);
    PanelNews->setObjectName(QStringLiteral("PanelNews"));
    MemoNews = new QPlainTextEdit(PanelNews);
    MemoNews->setObjectName(QStringLiteral("MemoNews"));
    MemoNews->setReadOnly(true);
    MemoNews->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *newsLayout = new QVBoxLayout(PanelNews);
    newsLayout->setContentsMargins(0, 0, 0, 0);
    newsLayout->addWidget(MemoNews);

    PanelButtons = new QWidget(this);
    PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
    PanelButtons->setFixedHeight(41);
    ButtonCancel = new QPushButton(PanelButtons);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->move(149, 8);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelInfo);
    layout->addWidget(PanelProgress);
    layout->addWidget(PanelNews, 1);
    layout->addWidget(PanelButtons);

    retranslateUi();
}

void TFormUpdate::retranslateUi()
{
    setWindowTitle(Tr("Parcelo Uploader - Aktualizace"));
    LinkUpdateURL->setText(Tr("Stáhnout novou verzi"));
    LinkUpdateURL->adjustSize();
    ButtonCancel->setText(Tr("Zavřít"));
    ButtonCancel->adjustSize();
    if (!runningVersion.isEmpty())
        LabelCurrent->setText(Format(Tr("Používáte verzi %s. Je k dispozici nová verze"), {runningVersion}));
    centreLabels();
}

void TFormUpdate::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void TFormUpdate::centreLabels()
{
    // Each label as wide as its text, its left edge centring it in the
    // panel: the current version first, then the new one.
    const int inner = width();
    for (auto [label, top] : {std::pair{LabelCurrent, 24}, std::pair{LabelNew, 40}}) {
        label->adjustSize();
        label->move((inner - label->width()) / 2, top);
    }
}

void TFormUpdate::Fill(const QString &running, const QString &newVersion, const QStringList &lines,
                       const QString &downloadAddress)
{
    runningVersion = running;
    LabelCurrent->setText(Format(Tr("Používáte verzi %s. Je k dispozici nová verze"), {running}));
    LabelNew->setText(newVersion);
    centreLabels();
    MemoNews->setPlainText(UpdateInfo::NewsText(lines));
    LinkUpdateURL->setAddress(QUrl(downloadAddress));
}
