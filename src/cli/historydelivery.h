#pragma once

#include "core/definitions.h"

#include <QString>

#include <vector>

// Puts the history rows of a run without a window into the program folder's
// history, so that log.dat is never torn and no row is lost to a window: a
// window that runs on the folder is handed the rows (it shows them and
// stores them at its close); without one, the rows are appended to log.dat
// under the folder's lock. Empty when the rows are in place, else what went
// wrong.
QString DeliverHistoryRows(std::vector<THistoryRow> rows);
