// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/historydelivery.h"

#include "core/handover.h"
#include "core/instancelock.h"
#include "core/singleinstance.h"

bool ShowStoredRowsInWindow(const std::vector<PlacedHistoryRow> &rows, const QString &programFolder, int answerMs)
{
    if (rows.empty())
        return true;
    // Only read: no lock file is made where there is none.
    const std::optional<InstanceLock::Record> holder = InstanceLock::Peek(programFolder);
    if (!holder)
        return true;
    switch (SingleInstance::SendFrame(*holder, HandOverFrame::EncodeStoredHistoryRows(rows), answerMs)) {
    case SingleInstance::HandOverOutcome::Taken:
    case SingleInstance::HandOverOutcome::Ending:     // it shows nothing more
    case SingleInstance::HandOverOutcome::Unreachable: // a record left behind, or not listening yet
        return true;
    case SingleInstance::HandOverOutcome::NoAnswer:
        break;
    }
    return false;
}
