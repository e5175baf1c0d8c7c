// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/writeerror.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class HistoryModel;

// User-interface thread, which owns the history model they read.

// The history as a CSV file for spreadsheets and scripts: RFC 4180 records
// (a field in double quotes, a quote inside doubled, where it holds a
// comma, a quote, a CR or an LF), CR LF after every record, UTF-8 without a
// byte-order mark, a header row first.

// The header, then the history rows (0-based) in the order given.
QByteArray HistoryCsv(const QStringList &header, const HistoryModel &history, const std::vector<int> &rows);

// Writes that file in one step, as the program's own files are saved: a
// failure leaves whatever the path held before. The error says where and why.
[[nodiscard]] WriteError ExportHistory(const QString &path, const QStringList &header, const HistoryModel &history,
                                       const std::vector<int> &rows);
