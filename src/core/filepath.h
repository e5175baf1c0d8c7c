// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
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
