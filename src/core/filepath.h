// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QAnyStringView>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names as the kernel has them: any bytes but NUL, in no promised
// encoding. The program carries a path as a QString that holds the name's
// UTF-8 as characters and every byte that is not part of valid UTF-8 as a
// lone surrogate U+DC80 to U+DCFF (the byte plus 0xDC00), so any name a
// shell can make travels through the queue, the history and the hand-over
// and is opened by its own bytes again. A text that a person typed never
// holds such a lone surrogate. Any thread.

// The name's bytes as such a path; nothing is ever replaced.
QString PathFromBytes(QByteArrayView bytes);

// The bytes again: PathBytes(PathFromBytes(b)) == b for every b. Lone
// surrogates of other values (never made from bytes) become U+FFFD.
QByteArray PathBytes(QStringView path);

// Whether the path holds a byte that is not part of valid UTF-8.
bool HasRawBytes(QStringView path) noexcept;

// The path as it is shown: each such byte written as "\xE9", the rest as it is.
QString ShownPath(QStringView path);

// The current folder as the kernel names it; "/" when it cannot be found.
QString CurrentFolderPath();

// How the stored files (files.dat, log.dat) write a path: as it is when it
// is valid UTF-8, so that every older file reads the same; else as a file
// URI, "file://" and the path with each byte that is not UTF-8, each "%"
// and each control character written as "%" and two hexadecimal digits
// ("file:///home/u/lat1-%E9t%E9.txt"), which reads back to the same bytes.
// A path that itself begins with "file://" is written as a URI too. No line
// of an older file begins so: it holds a full path.
QString StoredPathText(QStringView path);

// The path a stored text stands for: the URI's bytes for a text that begins
// with "file://", else the text itself.
QString PathFromStoredText(QStringView text);
bool IsStoredPathUri(QAnyStringView text) noexcept;
// Whether the path is written as a URI: a look at the prefix alone for a
// text kept in Latin-1, which holds no such byte.
bool IsStoredAsUri(QAnyStringView path) noexcept;
