// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/handoverinbox.h"

#include "core/definitions.h"
#include "core/absolutepath.h"
#include "core/historyplace.h"

#include <utility>

// Turns the kept command lines into lists of absolute paths, for the queue's save and for the
// activity log, and holds history rows until they are taken. Reading the files changes nothing,
// while each take also changes what the next one returns.
HandOverInbox::HandOverInbox() = default;

HandOverInbox::~HandOverInbox() = default;

QStringList HandOverInbox::AbsoluteArguments(const HandOverRequest &handOver)
{
    QStringList absolute;
    absolute.reserve(handOver.Arguments.size());
    for (const QString &argument : handOver.Arguments)
        if (!argument.isEmpty()) // names nothing
            absolute.append(MakeAbsolutePath(argument, handOver.WorkingFolder));
    return absolute;
}

QStringList HandOverInbox::keptFiles() const
{
    QStringList files;
    for (const Kept &entry : kept)
        files += AbsoluteArguments(entry.handOver);
    return files;
}

QList<QStringList> HandOverInbox::takeUnlogged()
{
    QList<QStringList> unlogged;
    for (Kept &entry : kept) {
        // The exchange reads the old flag and sets it in one step, so an entry firstLogged has
        // marked is skipped here.
        if (!std::exchange(entry.logged, true))
            unlogged << AbsoluteArguments(entry.handOver);
    }
    return unlogged;
}

void HandOverInbox::keepHistoryRows(std::vector<PlacedHistoryRow> more)
{
    rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

std::vector<PlacedHistoryRow> HandOverInbox::takeHistoryRows() noexcept
{
    // The exchange leaves the member definitely empty, which a plain move would not promise.
    return std::exchange(rows, {});
}
