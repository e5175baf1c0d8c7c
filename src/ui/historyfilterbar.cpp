// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/historyfilterbar.h"

#include "core/format.h"
#include "core/translate.h"
#include "ui/accessibletweaks.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

// Collects a text and a result choice and announces the pair through filterChanged; the filtering
// itself is left to whoever receives that signal. Typed text waits for a single-shot timer, while
// Enter, a picked result and an emptied field go straight to applyNow(). close() resets both
// fields and announces an empty filter. The order of Choices is the order of the combo box's
// entries, whose texts retranslate() fills in by index, so the two must change together.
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
    // Only blank entries are made here, one for each element of Choices. Later language changes
    // rewrite their texts in place and leave the selected index alone.
    for (size_t i = 0; i < std::size(Choices); ++i)
        ComboResult->addItem(QString());
    // Screen readers name a choice by its value and read its label beside it.
    LabelResult = new QLabel(this);
    LabelResult->setObjectName(QStringLiteral("LabelHistoryResult"));
    LabelResult->setTextFormat(Qt::PlainText);
    LabelResult->setBuddy(ComboResult);
    LabelShown = new QLabel(this);
    LabelShown->setObjectName(QStringLiteral("LabelHistoryShown"));
    LabelShown->setTextFormat(Qt::PlainText);
    ButtonClose = new QToolButton(this);
    ButtonClose->setObjectName(QStringLiteral("ButtonCloseHistoryFilter"));
    ButtonClose->setAutoRaise(true);
    ButtonClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    DropRepeatedDescription(ButtonClose);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 2, 2);
    layout->addWidget(EditFilter, 1);
    layout->addWidget(LabelResult);
    layout->addWidget(ComboResult);
    layout->addWidget(LabelShown);
    layout->addWidget(ButtonClose);
    setFocusProxy(EditFilter);
    // Escape closes the bar wherever the focus is on its page, the grid included.
    if (parent) {
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), parent, this, &HistoryFilterBar::close,
                                     Qt::WidgetWithChildrenShortcut);
        escape->setObjectName(QStringLiteral("ShortcutCloseHistoryFilter"));
        // Enabled only between open() and close(), so that Escape stays free for other uses of the
        // page while the bar is hidden.
        escape->setEnabled(false);
        escapeKey = escape;
    }

    typingPause = new QTimer(this);
    typingPause->setSingleShot(true);
    // Each key restarts the wait: with keys at 0, 100 and 200 ms the filter is applied once, at
    // about 350 ms.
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
    // activated comes only from a choice the user makes, so the setCurrentIndex(0) in close() does
    // not announce a filter of its own.
    connect(ComboResult, &QComboBox::activated, this, &HistoryFilterBar::applyNow);
    connect(ButtonClose, &QToolButton::clicked, this, &HistoryFilterBar::close);

    // Must follow the creation of all the widgets, since it writes a text into each of them.
    retranslate();
    hide();
}

void HistoryFilterBar::open()
{
    show();
    // Null when the bar was made without a parent, as there is then no page to hold the shortcut.
    if (escapeKey)
        escapeKey->setEnabled(true);
    EditFilter->setFocus(Qt::ShortcutFocusReason);
    EditFilter->selectAll();
}

void HistoryFilterBar::close()
{
    // A pause still running would otherwise end after the close and announce the empty filter a
    // second time.
    typingPause->stop();
    // Read before hide() changes it. A bar that was not visible emits no closed(), so focus is not
    // pulled to the grid.
    const bool wasVisible = isVisible();
    {
        // Unblocked, clear() would reach applyNow() through textChanged and announce a filter that
        // still has the old result, before the combo box is reset.
        const QSignalBlocker quiet(EditFilter);
        EditFilter->clear();
    }
    ComboResult->setCurrentIndex(0);
    hide();
    if (escapeKey)
        escapeKey->setEnabled(false);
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
    // The index is -1 when nothing is selected, so the sign is tested before the cast to size_t.
    // Index 2 gives Failed; one outside the array counts as Any.
    return index >= 0 && size_t(index) < std::size(Choices) ? Choices[index] : HistoryViewModel::Result::Any;
}

void HistoryFilterBar::applyNow()
{
    // Enter pressed within the pause applies the text now; stopping the timer keeps the same
    // filter from being announced again.
    typingPause->stop();
    Q_EMIT filterChanged(text(), result());
}

void HistoryFilterBar::showCounts(int shown, int total)
{
    // Kept so that retranslate() can write the label again in a new language without asking for
    // the counts.
    shownRows = shown;
    totalRows = total;
    const QLocale locale;
    LabelShown->setText(Format(Tr("Zobrazeno %s z %s"), {locale.toString(shown), locale.toString(total)}));
}

void HistoryFilterBar::retranslate()
{
    EditFilter->setPlaceholderText(Tr("Hledat soubor nebo URL"));
    // The placeholder is what screen readers hear as the description.
    EditFilter->setAccessibleName(Tr("Hledaný text"));
    // The clear button is a child that QLineEdit makes for itself and offers no accessor for, so
    // it is found by its type.
    for (QToolButton *clear : EditFilter->findChildren<QToolButton *>())
        clear->setAccessibleName(Tr("Smazat hledaný text"));
    ComboResult->setItemText(0, Tr("všechny výsledky"));
    ComboResult->setItemText(1, Tr("v pořádku"));
    ComboResult->setItemText(2, Tr("chyba přenosu"));
    ComboResult->setItemText(3, Tr("zastaveno"));
    LabelResult->setText(Tr("&Výsledek:"));
    ButtonClose->setToolTip(Tr("Zavřít hledání"));
    ButtonClose->setAccessibleName(Tr("Zavřít hledání"));
    showCounts(shownRows, totalRows);
}
