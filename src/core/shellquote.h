// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// Any thread: functions of their arguments alone.

// The argument as a POSIX shell reads it back: unchanged when it holds only
// characters that no shell treats specially, else in single quotes (a single
// quote inside becomes '\'').
QString ShellQuote(const QString &argument);

// The arguments, each quoted where it needs it, joined with spaces.
QString ShellQuotedCommandLine(const QStringList &arguments);
