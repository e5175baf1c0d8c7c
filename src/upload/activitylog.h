#pragma once

#include "core/writeerror.h"

class QString;

// Appends one entry to the activity log at filePath: the date and time, the
// tag in double quotes, ">" and the text unchanged, ended by CR LF, in UTF-8.
// The file (and its folder) is created when missing and is open only within
// the call, under LogLock. An empty path writes nothing. A failure returns
// "Unable to write to %s" naming the file, after the file is closed and the
// lock released; the caller decides what it means (never more than a lost
// entry).
[[nodiscard]] WriteError AppendLogEntry(const QString &filePath, const QString &tag, const QString &text);
