// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/historyfilterbar.h"

#include "core/format.h"
#include "core/translate.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

const HistoryViewModel::Result Choices[] = {HistoryViewModel::Result::Any, HistoryViewModel::Result::Sent,
                                            HistoryViewModel::Result::Failed, HistoryViewModel::Result::Stopped};

} // namespace

HistoryFilterBar::HistoryFilterBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HistoryFilterBar"));
    EditFilter = new QLineEdit(this);
    EditFilter->setObjectName(QStringLiteral("EditHistoryFilter"));
    EditFilter->setClearButtonEnabled(true);
    ComboResult = new QComboBox(this);
    ComboResult->setObjectName(QStringLiteral("ComboHistoryResult"));
    for (size_t i = 0; i < std::size(Choices); ++i)
        ComboResult->addItem(QString());
    LabelShown = new QLabel(this);
    LabelShown->setObjectName(QStringLiteral("LabelHistoryShown"));
    LabelShown->setTextFormat(Qt::PlainText);
    ButtonClose = new QToolButton(this);
    ButtonClose->setObjectName(QStringLiteral("ButtonCloseHistoryFilter"));
    ButtonClose->setAutoRaise(true);
    ButtonClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 2, 2);
    layout->addWidget(EditFilter, 1);
    layout->addWidget(ComboResult);
    layout->addWidget(LabelShown);
    layout->addWidget(ButtonClose);
    setFocusProxy(EditFilter);

    typingPause = new QTimer(this);
    typingPause->setSingleShot(true);
    typingPause->setInterval(TypingPauseMs);
    connect(typingPause, &QTimer::timeout, this, &HistoryFilterBar::applyNow);
    // Every change waits for the typing to pause; an emptied field (the
    // clear button) shows every row at once.
    connect(EditFilter, &QLineEdit::textChanged, this, [this](const QString &now) {
        if (now.isEmpty())
            applyNow();
        else
            typingPause->start();
    });
    connect(EditFilter, &QLineEdit::returnPressed, this, &HistoryFilterBar::applyNow);
    connect(ComboResult, &QComboBox::activated, this, &HistoryFilterBar::applyNow);
    connect(ButtonClose, &QToolButton::clicked, this, &HistoryFilterBar::close);

    retranslate();
    hide();
}

void HistoryFilterBar::open()
{
    show();
    EditFilter->setFocus(Qt::ShortcutFocusReason);
    EditFilter->selectAll();
}

void HistoryFilterBar::close()
{
    typingPause->stop();
    const bool wasVisible = isVisible();
    {
        const QSignalBlocker quiet(EditFilter);
        EditFilter->clear();
    }
    ComboResult->setCurrentIndex(0);
    hide();
    Q_EMIT filterChanged(QString(), HistoryViewModel::Result::Any);
    if (wasVisible)
        Q_EMIT closed();
}

QString HistoryFilterBar::text() const
{
    return EditFilter->text();
}

HistoryViewModel::Result HistoryFilterBar::result() const
{
    const int index = ComboResult->currentIndex();
    return index >= 0 && size_t(index) < std::size(Choices) ? Choices[index] : HistoryViewModel::Result::Any;
}

void HistoryFilterBar::applyNow()
{
    typingPause->stop();
    Q_EMIT filterChanged(text(), result());
}

void HistoryFilterBar::showCounts(int shown, int total)
{
    shownRows = shown;
    totalRows = total;
    const QLocale locale;
    LabelShown->setText(Format(Tr("Zobrazeno %s z %s"), {locale.toString(shown), locale.toString(total)}));
}

void HistoryFilterBar::retranslate()
{
    EditFilter->setPlaceholderText(Tr("Hledat soubor nebo URL"));
    EditFilter->setAccessibleName(Tr("Hledat soubor nebo URL"));
    ComboResult->setItemText(0, Tr("všechny výsledky"));
    ComboResult->setItemText(1, Tr("v pořádku"));
    ComboResult->setItemText(2, Tr("chyba přenosu"));
    ComboResult->setItemText(3, Tr("zastaveno"));
    ComboResult->setAccessibleName(Tr("výsledek"));
    ButtonClose->setToolTip(Tr("Zavřít hledání"));
    ButtonClose->setAccessibleName(Tr("Zavřít hledání"));
    showCounts(shownRows, totalRows);
}

void HistoryFilterBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
