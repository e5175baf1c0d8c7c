// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/forminfo.h"

#include "core/translate.h"
#include "ui/dialogfit.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// The designed client area; longer texts or a larger font get more.
constexpr QSize DesignedSize(379, 260);

} // namespace

TFormInfo::TFormInfo(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FormInfo"));

    MemoInfo = new QPlainTextEdit(this);
    MemoInfo->setObjectName(QStringLiteral("MemoInfo"));
    MemoInfo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MemoInfo->setFixedHeight(219);
    MemoInfo->setAutoFillBackground(true);
    // Tab leaves the text for the buttons; the addresses need no tabs.
    MemoInfo->setTabChangesFocus(true);
    MemoInfo->installEventFilter(this);

    ButtonCopy = new QPushButton(this);
    ButtonCopy->setObjectName(QStringLiteral("ButtonCopy"));
    ButtonOK = new QPushButton(this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    // Enter presses the focused button; elsewhere it means OK. Escape closes
    // the window, as in every dialog, and leaves the clipboard alone.
    ButtonOK->setDefault(true);
    ButtonCopy->setAutoDefault(true);
    connect(ButtonCopy, &QPushButton::clicked, this, &TFormInfo::ButtonCopyClick);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch();
    buttons->addWidget(ButtonCopy);
    buttons->addWidget(ButtonOK);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(MemoInfo);
    layout->addStretch();
    layout->addLayout(buttons);

    retranslateUi();
    CentreOnScreen(this);
}

void TFormInfo::retranslateUi()
{
    setWindowTitle(Tr("Informační okno"));
    ButtonCopy->setText(Tr("Do schránky"));
    ButtonCopy->setToolTip(Tr("Zkopírovat celý text do systémové schránky"));
    ButtonOK->setText(Tr("OK"));
    MemoInfo->setAccessibleName(Tr("Obsah"));
    // Wide enough for its feedback caption too, so the window keeps its size.
    ButtonCopy->setMinimumWidth(0);
    const QString feedback = ButtonCopy->text();
    ButtonCopy->setText(Tr("Zkopírováno"));
    const int feedbackWidth = ButtonCopy->sizeHint().width();
    ButtonCopy->setText(feedback);
    ButtonCopy->setMinimumWidth(std::max(feedbackWidth, ButtonCopy->sizeHint().width()));
    FitDialogToTexts(this, DesignedSize);
}

void TFormInfo::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void TFormInfo::FillInfo(const QString &text)
{
    MemoInfo->setPlainText(text);
}

bool TFormInfo::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the text presses OK, as in any field of a dialog; Shift+Enter
    // breaks the line.
    if (watched == MemoInfo && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                MemoInfo->insertPlainText(QStringLiteral("\n"));
            else
                ButtonOK->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormInfo::setMemoBackground(QPalette::ColorRole role)
{
    QPalette p = MemoInfo->palette();
    p.setColor(QPalette::Base, palette().color(role));
    MemoInfo->setPalette(p);
}

void TFormInfo::ButtonCopyClick()
{
    QGuiApplication::clipboard()->setText(MemoInfo->toPlainText());
    // The feedback: the text flashes, the button reads "Zkopírováno" for a
    // moment; the window takes no input meanwhile.
    setMemoBackground(QPalette::Highlight);
    ButtonCopy->setText(Tr("Zkopírováno"));
    repaint();
    QThread::msleep(100);
    setMemoBackground(QPalette::Base);
    repaint();
    QThread::msleep(200);
    ButtonCopy->setText(Tr("Do schránky"));
    repaint();
}
