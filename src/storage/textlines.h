// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/storedtext.h"

#include <QString>

#include <functional>

// The program's stored lists are text, a line at a time in UTF-8 or, in
// files of older versions, Windows-1250 (core/storedtext.h). A line ends at
// LF, with or without a CR before it; the last line may lack its LF. Lines
// are written with CR LF.

// Hands each line of the file to the function in order, empty ones included,
// with the encoding it was read in. The file is read piece by piece, so a
// long list never lies in memory twice. False when the file does not exist
// or cannot be opened; a read that fails part-way ends the lines there, a
// line cut short by the failure left out.
bool ReadStoredLines(const QString &path, const std::function<void(QString line, TextEncoding encoding)> &take);
// The same for the first `upTo` bytes of the file only, when it is not negative.
bool ReadStoredLines(const QString &path, qint64 upTo,
                     const std::function<void(QString line, TextEncoding encoding)> &take);

// The whole file, for a reader that shares its lines out among threads.
// False when it does not exist or cannot be opened. A read that fails
// part-way ends the bytes after the last whole line read.
bool ReadStoredFile(const QString &path, QByteArray &bytes);

// The lines of bytes read whole, undecoded, as ReadStoredLines hands them
// over decoded: each without its line end, the mark at the start of the file
// left out. `fileStart` says whether the bytes begin the file; they must
// begin a line.
void ForEachStoredLine(QByteArrayView bytes, bool fileStart, const std::function<void(QByteArrayView line)> &take);

// Appends the line in the encoding, and its CR LF.
void AppendStoredLine(QByteArray &out, QStringView line, TextEncoding encoding = TextEncoding::Utf8);
