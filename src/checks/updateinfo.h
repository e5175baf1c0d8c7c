// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Any thread: functions of their arguments alone.

// The update information file: its first line is the newest version, the
// other lines are its news, one paragraph a line.
namespace UpdateInfo {

// UTF-8, or Windows-1250 when the bytes are not valid UTF-8 (files written on
// Windows).
QString Decode(const QByteArray &body);

// Lines ending with CR LF, LF or CR; a line end after the last line does not
// make an empty last line.
QStringList SplitLines(const QString &text);

// The news box's text: the lines after the first, with one empty line
// between two paragraphs and none after the last.
QString NewsText(const QStringList &lines);

} // namespace UpdateInfo
