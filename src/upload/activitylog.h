// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/writeerror.h"

#include <QStringList>

// Any thread: the worker and the user-interface thread write entries, each
// under LogLock.

// Appends one entry to the activity log at filePath: the date and time, the
// tag in double quotes, ">" and the text, ended by CR LF, in UTF-8. The
// text's control characters are written out as escapes (VisibleControls),
// so one entry is always one line and no text can pass for an entry of its
// own. The file (and its folder) is created when missing. It stays open
// from one entry to the next, and is opened again when the name no longer
// leads to it (moved, deleted or replaced), so each entry costs one look
// and one write; all of it under LogLock. An empty path writes nothing. A failure
// returns "Unable to write to %s" naming the file, after the file is closed
// and the lock released; the caller decides what it means (never more than
// a lost entry).
[[nodiscard]] WriteError AppendLogEntry(const QString &filePath, const QString &tag, const QString &text);

// The same for an entry of several lines: each line, its control characters
// written out, followed by CR LF. Only the entry's first line starts with
// the date.
[[nodiscard]] WriteError AppendLogEntryLines(const QString &filePath, const QString &tag, const QStringList &lines);
