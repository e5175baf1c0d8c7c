// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/definitions.h"
#include "core/historyplace.h"
#include "core/writeerror.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// The history file (log.dat) is a journal: each finished file's row is
// appended the moment its result is known, and flushed to the disk before
// the file may leave the queue; old rows are never written again to add one.
// The window's worker, --send and a hand-over all append here. Appends, and
// the whole rewrite that only clearing the history makes, take an exclusive
// lock on log.dat itself for that moment only, so runs on one folder never
// lose or double a row. Any thread.

// How an append waits while another run holds the lock: it is told when
// the wait begins and ends, and asked in short slices whether to give up
// (the run is ending). Without giveUp it waits as long as the holder lives.
struct HistoryLockWait
{
    std::function<bool()> giveUp;
    std::function<void(bool waiting)> waiting;
};

// Appends the rows' lines at the end of the history file (made 0600 when
// missing), each in one piece, after a line end when the last line lacks
// one, and flushes them to the disk. `places`, when given, gets where each
// row's line begins. A failure leaves the file as it was and returns the
// message that names it.
[[nodiscard]] WriteError AppendHistoryRows(const QString &path, const std::vector<THistoryRow> &rows,
                                           const HistoryLockWait &wait = {},
                                           std::vector<HistoryFilePlace> *places = nullptr);

// Replaces the whole history file with the bytes, atomically and under the
// same lock; `written`, when given, names the new file and its size,
// `replaced` the file that was there.
[[nodiscard]] WriteError ReplaceHistoryFile(const QString &path, const QByteArray &bytes,
                                            const HistoryLockWait &wait = {}, HistoryFilePlace *written = nullptr,
                                            HistoryFilePlace *replaced = nullptr);

// The history file as it is now, between two appends: which file it is and
// how long. Its rows up to that size are what a load reads; rows appended
// later lie beyond. An empty place when there is no history file.
HistoryFilePlace HistoryFileEnd(const QString &path);

// While a process is ending without its destructors: no append is left
// half written. Holds back every append of this process from now on.
void HoldHistoryAppends() noexcept;

// The window's side of the journal: a row that cannot be appended now (a
// full disk, a run that holds the lock while this one ends) waits here, and
// goes first with the next one, or at the close. Any thread.
class HistoryJournal
{
public:
    explicit HistoryJournal(QString path);
    HistoryJournal(const HistoryJournal &) = delete;
    HistoryJournal &operator=(const HistoryJournal &) = delete;

    const QString &path() const noexcept { return file; }

    // The rows waiting from before, then these; `places` gets where these
    // went.
    [[nodiscard]] WriteError append(std::vector<THistoryRow> rows, const HistoryLockWait &wait = {},
                                    std::vector<HistoryFilePlace> *places = nullptr);
    // The rows waiting, if any.
    [[nodiscard]] WriteError flush(const HistoryLockWait &wait = {});
    bool hasWaiting() const;
    // The rows waiting, which no longer wait: the history is written anew.
    std::vector<THistoryRow> takeWaiting();

private:
    const QString file;
    mutable std::mutex mutex;
    std::vector<THistoryRow> waitingRows;
};
