// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/shutdowndlg.h"

#include "core/definitions.h"
#include "core/poweroff.h"
#include "core/translate.h"
#include "ui/accessibletweaks.h"
#include "ui/dialogfit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The designed client area; longer texts or a larger font get more.
constexpr QSize DesignedSize(385, 148);
// The word after the number, in the form its count takes.
QString secondsWord(int seconds)
{
    return TrPlural("vteřinu.", "vteřiny.", "vteřin.", seconds);
}

// Screen readers hear the countdown every ten seconds, and each second of
// the last ten.
constexpr int AnnounceEvery = 10;

} // namespace

TShutdownDlg::TShutdownDlg(QWidget *parent) : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ShutdownDlg"));
    setModal(true);

    auto *Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::StyledPanel);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Label1 = new QLabel(Bevel1);
    Label2 = new QLabel(Bevel1);
    Label3 = new QLabel(Bevel1);
    LabelTime = new QLabel(QStringLiteral("0"), Bevel1);
    Label5 = new QLabel(Bevel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    Label5->setObjectName(QStringLiteral("Label5"));
    LabelTime->setObjectName(QStringLiteral("LabelTime"));
    LabelTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelTime->setMinimumWidth(LabelTime->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    QFont bold = LabelTime->font();
    bold.setBold(true);
    LabelTime->setFont(bold);
    QPalette red = LabelTime->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabelTime->setPalette(red);

    // The number is read with the whole sentence (announceCountdown); its
    // two halves would be heard a second time.
    HideFromScreenReaders(Label3);
    HideFromScreenReaders(Label5);

    auto *countdownLine = new QHBoxLayout;
    countdownLine->setSpacing(4);
    countdownLine->addWidget(Label3);
    countdownLine->addWidget(LabelTime);
    countdownLine->addWidget(Label5);
    countdownLine->addStretch();
    auto *text = new QVBoxLayout(Bevel1);
    text->addWidget(Label1);
    text->addWidget(Label2);
    text->addSpacing(Label1->sizeHint().height() / 2);
    text->addLayout(countdownLine);

    ButtonYes = new QPushButton(this);
    ButtonYes->setObjectName(QStringLiteral("ButtonYes"));
    ButtonNo = new QPushButton(this);
    ButtonNo->setObjectName(QStringLiteral("ButtonNo"));
    // Enter presses the button that has the focus; with none, "Ne".
    ButtonNo->setDefault(true);
    ButtonYes->setAutoDefault(true);
    ButtonNo->setAutoDefault(true);
    connect(ButtonYes, &QPushButton::clicked, this, [this] { done(ResultYes); });
    connect(ButtonNo, &QPushButton::clicked, this, [this] { done(ResultNo); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonYes);
    buttons->addStretch();
    buttons->addWidget(ButtonNo);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Bevel1);
    layout->addLayout(buttons);

    TimerCountdown = new QTimer(this);
    TimerCountdown->setObjectName(QStringLiteral("TimerCountdown"));
    TimerCountdown->setInterval(1000);
    connect(TimerCountdown, &QTimer::timeout, this, &TShutdownDlg::TimerCountdownTimer);
    TimerCountdown->start();

    retranslateUi();
    CentreOnScreen(this);
}

void TShutdownDlg::retranslateUi()
{
    setWindowTitle(Tr("Vypnutí systému"));
    Label1->setText(Tr("Přenos souborů byl dokončen."));
    Label2->setText(Tr("Chcete počítač vypnout?"));
    Label3->setText(Tr("Pokud se nechcete rozhodnout, dojde k vypnutí za"));
    // As wide as the longest form the countdown will show, so the window
    // fitted now holds every one of them.
    Label5->setMinimumWidth(0);
    int wordWidth = 0;
    for (int seconds = 0; seconds <= std::max(secondsLeft, ShutdownCountdown); ++seconds) {
        Label5->setText(secondsWord(seconds));
        wordWidth = std::max(wordWidth, Label5->sizeHint().width());
    }
    Label5->setMinimumWidth(wordWidth);
    Label5->setText(secondsWord(secondsLeft));
    ButtonYes->setText(Tr("Ano"));
    ButtonNo->setText(Tr("Ne"));
    FitDialogToTexts(this, DesignedSize);
    announceCountdown(true);
}

void TShutdownDlg::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void TShutdownDlg::SetCountdown(int seconds)
{
    secondsLeft = seconds;
    announceCountdown(true);
}

void TShutdownDlg::ShowCountdown()
{
    LabelTime->setText(QString::number(secondsLeft));
    Label5->setText(secondsWord(secondsLeft));
    LabelTime->repaint();
    Label5->repaint();
    announceCountdown(false);
}

void TShutdownDlg::announceCountdown(bool always)
{
    // The whole sentence is the number's accessible name; a change of that
    // name is what screen readers announce. The label's own text changes
    // every second, which would be heard every second.
    if (!always && announcedAt - secondsLeft < AnnounceEvery && secondsLeft > AnnounceEvery)
        return;
    announcedAt = secondsLeft;
    LabelTime->setAccessibleName(Label3->text() + QLatin1Char(' ') + QString::number(secondsLeft) + QLatin1Char(' ')
                                 + secondsWord(secondsLeft));
}

void TShutdownDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ShowCountdown();
    ButtonNo->setFocus();
}

void TShutdownDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape refuses; the close box, by contrast, lets the switch-off happen.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        done(ResultNo);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TShutdownDlg::TimerCountdownTimer()
{
    --secondsLeft;
    ShowCountdown();
    if (secondsLeft <= 0) {
        TimerCountdown->stop();
        done(ResultCancel);
    }
}

void TShutdownDlg::refuse()
{
    done(ResultNo);
}

void OfferShutdown(QWidget *parent)
{
    if (!ShutdownAfter)
        return;
    TShutdownDlg dialog(parent);
    dialog.SetCountdown(ShutdownCountdown);
    if (DialogRunner::exec(&dialog) != TShutdownDlg::ResultNo)
        PowerOff();
}
