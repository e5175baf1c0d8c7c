// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/handover.h"

#include <QList>
#include <QStringList>

#include <vector>

struct PlacedHistoryRow;


// The command lines later starts have handed over, from the moment the
// running program acknowledges one until the user has answered for it. A
// start ends with status 0 only once its command line is kept here; should
// the program end first (a termination during the load or during the
// question), the files are saved with the queue, so an acknowledged
// hand-over is never lost. Likewise the history rows of runs without a
// window, until the history takes them: they join it once it has been
// loaded, and at the latest before it is saved. User-interface thread only.
class HandOverInbox
{
public:
    HandOverInbox();
    ~HandOverInbox();
    HandOverInbox(const HandOverInbox &) = delete;
    HandOverInbox &operator=(const HandOverInbox &) = delete;

    // False while the program saves for its end: a later start is told the
    // program is ending and waits to become the running program itself.
    bool taking() const noexcept { return open; }
    void stopTaking() noexcept { open = false; }
    void resumeTaking() noexcept { open = true; }

    void keep(HandOverRequest handOver) { kept.append({std::move(handOver), false}); }
    bool isEmpty() const noexcept { return kept.isEmpty(); }
    // The oldest; it stays kept until firstDone.
    const HandOverRequest &first() const { return kept.first().handOver; }
    // Its "cmdline" entry is in the activity log.
    void firstLogged() { kept.first().logged = true; }
    void firstDone() { kept.removeFirst(); }

    // The kept command lines whose "cmdline" entry is not in the activity log
    // yet, their arguments made absolute; they count as logged from now on.
    QList<QStringList> takeUnlogged();

    // A command line's arguments as the running program takes them: each
    // made absolute against the folder its start was started in.
    static QStringList AbsoluteArguments(const HandOverRequest &handOver);
    // Every argument of every kept command line, for the queue's save.
    QStringList keptFiles() const;

    // Rows to store (without a place), or stored already (with theirs).
    void keepHistoryRows(std::vector<PlacedHistoryRow> rows);
    // The kept rows, oldest first, handed out once.
    std::vector<PlacedHistoryRow> takeHistoryRows() noexcept;

private:
    struct Kept
    {
        HandOverRequest handOver;
        bool logged;
    };
    QList<Kept> kept;
    std::vector<PlacedHistoryRow> rows;
    bool open = true;
};
