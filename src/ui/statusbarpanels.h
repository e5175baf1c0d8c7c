// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <array>

class QLabel;
class QStatusBar;
class QTimer;
class RepaintHold;

// The four panels of the status bar (the connection, the speed, the share
// sent, the time left), the wait beside them and a short note of what has
// just been done, each of the panels of a fixed size so that a new text
// never invalidates the window's layout. A panel is drawn again only when
// its text changes, held back with the other drawings of the transfer.
// User-interface thread only.
class StatusBarPanels : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusBarPanels)

public:
    StatusBarPanels(QStatusBar &bar, RepaintHold &hold);

    void show(const std::array<QString, 4> &texts, const QString &wait);
    // Shows the note for a few seconds, in place of the one before.
    void note(const QString &text);
    static constexpr int NoteMs = 5000;
    // The idle texts and the panels' names in the language in force, and
    // the sizes their longest texts need.
    void retranslate();

private:
    void fit();

    QStatusBar &bar;
    RepaintHold &hold;
    std::array<QLabel *, 4> panels{};
    QLabel *waitPanel = nullptr;
    QLabel *notePanel = nullptr;
    QTimer *noteTimer = nullptr;
};
