// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <functional>

class QTabWidget;
class HistoryPage;
class MainActions;
class QueuePage;
class Session;
class StatusBarPanels;

// What the window does for the actions that work on the rows picked in the
// grids: it hands the rows of the page shown to the session, and carries
// out what the session answers with where that needs the desktop (the
// clipboard, the file manager, the browser) or the window (the page shown,
// the status bar's note). Drops on the queue and double clicks go the same
// way. User-interface thread only.
class SelectionCommands : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectionCommands)

public:
    struct Parts
    {
        Session *Run = nullptr;
        MainActions *Actions = nullptr;
        QTabWidget *Pages = nullptr;
        QueuePage *Queue = nullptr;
        HistoryPage *History = nullptr;
        StatusBarPanels *Panels = nullptr;
        // Shows the queue page with the focus in its grid.
        std::function<void()> ShowQueuePage;
    };

    SelectionCommands(Parts parts, QObject *parent);

private:
    void bindQueue();
    void bindHistory();
    bool historyShown() const;
    // The folders of the files, with the files picked where the file
    // manager can do that.
    void openFolders(const QStringList &files);
    void openAddresses(const QStringList &addresses);

    const Parts parts;
};
