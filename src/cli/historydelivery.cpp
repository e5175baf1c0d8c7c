// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/historydelivery.h"

#include "core/format.h"
#include "core/handover.h"
#include "core/historymodel.h"
#include "core/instancelock.h"
#include "core/ownfile.h"
#include "core/translate.h"
#include "core/writeerror.h"
#include "storage/historyfile.h"

#include <QDeadlineTimer>
#include <QDir>

#include <cerrno>
#include <fcntl.h>

#include <chrono>
#include <thread>

namespace {

constexpr auto RetryPause = std::chrono::milliseconds(20);

// With the folder's lock held: no window reads or writes log.dat meanwhile.
QString appendToHistoryFile(const QString &path, std::vector<THistoryRow> rows)
{
    // A history that is there but cannot be read is not written over.
    const OwnFile probe = OpenOwnFile(path, O_RDONLY);
    if (probe.notRegular())
        return NotRegularFileText(path, probe.kind);
    if (!probe.isOpen() && probe.error != ENOENT)
        return UnableToWriteText(path);
    HistoryModel history;
    LoadHistory(path, history);
    history.appendRows(std::move(rows));
    return SaveHistory(path, history).value_or(QString());
}

QString notHandedText(const QString &programFolder)
{
    return Format(Tr("Historii odeslaných souborů se nepodařilo předat oknu programu, které běží se složkou %s."),
                  {programFolder});
}

} // namespace

QString DeliverHistoryRows(std::vector<THistoryRow> rows, const QString &programFolder, HandOverTiming timing)
{
    if (rows.empty())
        return {};
    const QString path = QDir(programFolder).filePath(QString::fromLatin1(HistoryFileName));
    InstanceLock lock = InstanceLock::Take(programFolder);
    switch (lock.state()) {
    case InstanceLock::State::Held:
        return appendToHistoryFile(path, std::move(rows));
    case InstanceLock::State::NoFolder:
    case InstanceLock::State::Unusable:
        // Which file it is, and why.
        return lock.problem();
    case InstanceLock::State::HeldElsewhere:
        break;
    }

    // A window holds the folder, or another run stores its rows this moment.
    const QByteArray frame = HandOverFrame::EncodeHistoryRows(rows);
    const QDeadlineTimer reach(timing.ReachMs);
    for (;;) {
        if (lock.tryTake())
            return appendToHistoryFile(path, std::move(rows));
        if (const auto holder = lock.record()) {
            switch (SingleInstance::SendFrame(*holder, frame, timing.AnswerMs)) {
            case SingleInstance::HandOverOutcome::Taken:
                return {};
            case SingleInstance::HandOverOutcome::Ending: {
                // It saves its history and lets go of the folder: the rows
                // follow what it saved.
                const QDeadlineTimer ending(timing.EndingMs);
                while (!ending.hasExpired()) {
                    if (lock.tryTake())
                        return appendToHistoryFile(path, std::move(rows));
                    std::this_thread::sleep_for(RetryPause);
                }
                return notHandedText(programFolder);
            }
            case SingleInstance::HandOverOutcome::NoAnswer:
                return notHandedText(programFolder);
            case SingleInstance::HandOverOutcome::Unreachable:
                break; // not listening yet, or a record left behind: look again
            }
        }
        if (reach.hasExpired())
            return notHandedText(programFolder);
        std::this_thread::sleep_for(RetryPause);
    }
}
