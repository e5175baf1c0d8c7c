// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/selectioncommands.h"

#include "app/session.h"
#include "core/filemanager.h"
#include "ui/historypage.h"
#include "ui/mainactions.h"
#include "ui/queuepage.h"
#include "ui/statusbarpanels.h"
#include "ui/webaddress.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QTabWidget>
#include <QUrl>

// Wires the actions and signals of both grids to the session and carries out what comes back. The
// constructor makes all the connections once; the handlers read the selected rows from a page only
// when they fire, so no selection is stored here. Results reach the desktop through openFolders
// and openAddresses, or the window through the note panel and ShowQueuePage. The handlers use the
// pointers in parts unchecked, so they must be set before construction and stay valid as long as
// this object.
SelectionCommands::SelectionCommands(Parts p, QObject *parent) : QObject(parent), parts(std::move(p))
{
    Session *run = parts.Run;
    connect(run, &Session::clipboardWanted, this,
            [](const QString &text) { QGuiApplication::clipboard()->setText(text); });
    // A note without the Always scope is dropped, not kept for later, when another page than the
    // history is shown.
    connect(run, &Session::noted, this, [this](const QString &text, Session::NoteScope scope) {
        if (scope == Session::NoteScope::Always || historyShown())
            parts.Panels->note(text);
    });
    bindQueue();
    bindHistory();

    // The page shown says whose rows these are.
    connect(parts.Actions->ActionZkopirovatCestu, &QAction::triggered, this, [this] {
        if (historyShown())
            parts.Run->copyHistoryPaths(parts.History->selectedRows());
        else
            parts.Run->copyQueuedPaths(parts.Queue->selectedRows());
    });
    connect(parts.Actions->ActionOtevritSlozku, &QAction::triggered, this, [this] {
        openFolders(historyShown() ? parts.Run->historyPaths(parts.History->selectedRows())
                                   : parts.Run->queuedPaths(parts.Queue->selectedRows()));
    });
}

// Every page other than the history counts as the queue for the callers.
bool SelectionCommands::historyShown() const
{
    return parts.Pages->currentWidget() == parts.History;
}

void SelectionCommands::bindQueue()
{
    const MainActions &a = *parts.Actions;
    Session *run = parts.Run;
    QueuePage *queue = parts.Queue;
    // Each edit ends on the queue page, in its grid; the picked rows stay
    // picked where they have gone.
    const auto edit = [this, run, queue](auto change) {
        // The slot outlives this function, so it holds its own copy of change; a reference to the
        // local would dangle by the time the action fires.
        return [this, run, queue, change] {
            change(*run, queue->selectedRows());
            parts.ShowQueuePage();
        };
    };
    // What took the place of the first file removed is picked next.
    connect(a.ActionOdstranitSoubor, &QAction::triggered, this, [this, queue] {
        // Row 0 is a valid row to pick, so only a negative result means that there is none.
        if (const int next = parts.Run->removeRows(queue->selectedRows()); next >= 0)
            queue->pickRow(next);
        parts.ShowQueuePage();
    });
    connect(a.ActionMoveUp, &QAction::triggered, this, edit(std::mem_fn(&Session::moveRowsUp)));
    connect(a.ActionMoveDown, &QAction::triggered, this, edit(std::mem_fn(&Session::moveRowsDown)));
    connect(a.ActionOdlozit, &QAction::triggered, this, edit(std::mem_fn(&Session::postponeRows)));
    // The selection plays no part here, so the signal goes straight to the session, which is also
    // the receiver that bounds the connection's life.
    connect(a.ActionPreskocit, &QAction::triggered, run, &Session::skipTransfer);
    connect(queue, &QueuePage::copyRequested, this, [run, queue] { run->copyQueuedPaths(queue->selectedRows()); });
    // Drops bring their own arguments, so the picked rows are not consulted.
    connect(queue, &QueuePage::filesDropped, run, &Session::addPathsAt);
    connect(queue, &QueuePage::rowsDropped, run, &Session::moveRowsTo);
    // The opened row is passed as a list of one, whatever else is picked.
    connect(queue, &QueuePage::rowOpened, this, [this, run](int row) { openFolders(run->queuedPaths({row})); });
}

void SelectionCommands::bindHistory()
{
    const MainActions &a = *parts.Actions;
    Session *run = parts.Run;
    HistoryPage *history = parts.History;
    // Ctrl+C says what it copied, or that there was nothing to copy, even
    // where "Zkopírovat URL" is greyed.
    connect(a.ActionCopyURL, &QAction::triggered, this, [run, history] { run->copyAddresses(history->selectedRows()); });
    connect(history, &HistoryPage::copyRequested, this, [run, history] { run->copyAddresses(history->selectedRows()); });
    connect(a.ActionOtevritURL, &QAction::triggered, this,
            [this, run, history] { openAddresses(run->addressesToOpen(history->selectedRows())); });
    connect(a.ActionOdstranitZaznam, &QAction::triggered, this,
            [run, history] { run->removeHistoryRows(history->selectedRows()); });
    // A row without an address has nothing to open.
    connect(history, &HistoryPage::rowOpened, this, [this, run](int row) {
        // Trimming makes an address of blanks alone count as empty, so it opens nothing.
        const QString address = run->addresses({row}).trimmed();
        if (!address.isEmpty())
            openAddresses({address});
    });
}

void SelectionCommands::openFolders(const QStringList &files)
{
    // The fallback captures nothing, so it does not depend on this object still existing when it
    // is called.
    ShowInFileManager(parts.Run->foldersToOpen(files), [](const QStringList &shown) {
        // Without a file manager on the bus, the folders as the desktop opens them.
        QStringList folders;
        for (const QString &file : shown)
            folders << QFileInfo(file).absolutePath();
        // Files of one folder would open it repeatedly: /a/x and /a/y both give /a, which is
        // opened once.
        folders.removeDuplicates();
        for (const QString &folder : std::as_const(folders))
            QDesktopServices::openUrl(QUrl(FileAddress(folder), QUrl::StrictMode));
    });
}

void SelectionCommands::openAddresses(const QStringList &addresses)
{
    // Tolerant parsing mends small slips such as a space in the address, where strict parsing
    // would give an invalid URL.
    for (const QString &address : addresses)
        OpenWebAddress(QUrl(address, QUrl::TolerantMode));
}
