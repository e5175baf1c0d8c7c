// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/definitions.h"
#include "core/singleinstance.h"

#include <QString>

#include <vector>

// The main thread of a run without a window; it may wait, for at most the
// timing given, on the window that runs on the folder.

// Puts the history rows of a run without a window into the program folder's
// history, so that log.dat is never torn and no row is lost to a window or
// stored twice: a window that runs on the folder is handed the rows (it
// shows them and stores them at its close); one that is ending is waited
// for; without one, the rows are appended to log.dat under the folder's
// lock, which is held for that moment only. Empty when the rows are in
// place, else what went wrong.
QString DeliverHistoryRows(std::vector<THistoryRow> rows, const QString &programFolder, HandOverTiming timing = {});
