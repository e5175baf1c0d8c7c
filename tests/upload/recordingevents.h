// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Records what the HTTP client and the service exchanges report, and lets a
// test act at a chosen event (break off, change the cap, touch the file).

#include "upload/uploadevents.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class RecordingEvents : public IUploadEvents
{
public:
    struct Work
    {
        enum Kind { Begin, Progress, End } kind;
        Direction direction;
        int64_t count;
    };

    QList<Work> work;
    QStringList order; // "work", "reset" and "row" in the order they came
    QList<QStringList> rows; // path, address, result and reason
    QList<int64_t> sizes; // of the files about to be sent
    QList<bool> awaited;  // the answer's waits begun (true) and ended (false), in order
    std::function<void(const Work &)> onWork; // runs after each work event is recorded
    std::function<void()> onRow;              // runs inside AppendHistoryRow
    bool breakOff = false;
    mutable int polls = 0;
    int breakOffAfterPolls = -1; // break off at this many polls, if not negative
    int pauses = 0;              // the speed cap's sleeps between steps
    bool skipping = false;       // the break-off is the user's skip of the file

    void WorkBegin(Direction direction, int64_t countToMove) override { add({Work::Begin, direction, countToMove}); }
    void WorkProgress(Direction direction, int64_t countSoFar) override { add({Work::Progress, direction, countSoFar}); }
    void WorkEnd(Direction direction) override { add({Work::End, direction, 0}); }
    bool BreakOffRequested() const override
    {
        ++polls;
        return breakOff || (breakOffAfterPolls >= 0 && polls >= breakOffAfterPolls);
    }
    bool PauseSending(std::chrono::steady_clock::time_point until) override
    {
        ++pauses;
        return IUploadEvents::PauseSending(until);
    }
    bool Skipping() const override { return skipping; }
    void SendingFile(int64_t size) override { sizes << size; }
    void AnswerAwaited(bool waiting) override { awaited << waiting; }
    void ResetStatusTexts() override { order << QStringLiteral("reset"); }
    void AppendHistoryRow(const QString &path, const QString &url, const QString &outcome,
                          const QString &reason) override
    {
        order << QStringLiteral("row");
        rows.append({path, url, outcome, reason});
        if (onRow)
            onRow();
    }

    QList<Work> of(Direction direction) const
    {
        QList<Work> list;
        for (const Work &w : work)
            if (w.direction == direction)
                list.append(w);
        return list;
    }

private:
    void add(const Work &w)
    {
        work.append(w);
        if (order.isEmpty() || order.last() != QLatin1String("work"))
            order << QStringLiteral("work");
        if (onWork)
            onWork(w);
    }
};
