// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/historyplace.h"

#include <QString>

#include <vector>

// A window that runs on the program folder shows the history rows a run
// without a window has stored in log.dat: it is told of them, with where
// each lies in the file, so that it shows each once (also when it has read
// them from the file itself). The rows are safe in log.dat whatever the
// window answers, so this never waits long. True when nothing is left to
// tell: the window has them, or no window runs there; false when it did not
// answer in time (it may be told again with later rows). Any thread.
bool ShowStoredRowsInWindow(const std::vector<PlacedHistoryRow> &rows, const QString &programFolder,
                            int answerMs = 2000);
