// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/historyview.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QShortcut;
class QTimer;
class QToolButton;

// User-interface thread only.

// The bar above the history grid that finds rows: a text matched against
// the file and the address, a choice of result, the count of rows shown and
// a button that closes it. Typing is applied once it pauses, so a long
// history never holds the keyboard up; the choice of result at once.
// Escape anywhere on its page, or the close button, closes the bar and
// clears the filter.
class HistoryFilterBar : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryFilterBar)

public:
    // How long typing has to pause before the filter follows it.
    static constexpr int TypingPauseMs = 150;

    explicit HistoryFilterBar(QWidget *parent = nullptr);

    // Shows the bar and puts the cursor into its text, selected.
    void open();
    // Hides the bar; the filter is cleared at once.
    void close();

    QString text() const;
    HistoryViewModel::Result result() const;

    // "Zobrazeno 12 z 48 213".
    void showCounts(int shown, int total);
    void retranslate();

Q_SIGNALS:
    // The filter to apply now.
    void filterChanged(const QString &text, HistoryViewModel::Result result);
    // Closed by the user; the filter is already cleared.
    void closed();

private:
    void applyNow();

    QLineEdit *EditFilter = nullptr;
    QLabel *LabelResult = nullptr;
    QComboBox *ComboResult = nullptr;
    QLabel *LabelShown = nullptr;
    QToolButton *ButtonClose = nullptr;
    QTimer *typingPause = nullptr;
    QShortcut *escapeKey = nullptr; // on the page that holds the bar
    int shownRows = 0;
    int totalRows = 0;
};
