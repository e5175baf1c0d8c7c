// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/writeerror.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <deque>

class HistoryModel;
struct THistoryRow;

// The saved history (log.dat): one line per row, oldest first, the four cells
// each in double quotes (a quote inside doubled), separated by commas.

// Splits one stored line into its fields: blanks (codes 0 to 32) around
// fields are skipped; a field in quotes runs to the next quote that is not
// doubled, or to the end of the line when none follows; any other field runs
// to the next comma or blank; a comma at the very end adds an empty field.
// A NUL inside a field ends that field's text: the rest of the field is
// skipped and the fields after it are read as usual.
QStringList SplitHistoryFields(QStringView line);

// The row's line as it is stored, its line end included, in the encoding
// the row was read in (UTF-8 for a new row). Any thread.
void AppendHistoryLine(QByteArray &out, const THistoryRow &row);

// The stored rows, oldest first, as LoadHistory takes them; false without a
// readable file. Only the first `upTo` bytes are read when it is not
// negative: rows appended since are not part of what was loaded. Any thread.
bool ReadHistoryRows(const QString &path, std::deque<THistoryRow> &rows, qint64 upTo = -1);

// Replaces the history with the stored rows. A line with fewer than four
// fields becomes a row whose missing cells are empty; fields after the
// fourth are ignored. Each row remembers the encoding of its line. Without a
// readable file the history is left as it is.
void LoadHistory(const QString &path, HistoryModel &history, qint64 upTo = -1);

// The file as SaveHistory writes it: every row that has a time cell.
QByteArray StoredHistoryBytes(const HistoryModel &history);

// Writes every row that has a time cell, each in the encoding it was read
// in; nothing when the history has not changed since it was loaded or last
// saved and the file is still there. When the file cannot be written the
// old file stays as it was and the error is returned.
[[nodiscard]] WriteError SaveHistory(const QString &path, HistoryModel &history);
