// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/compacttext.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>

// Any thread: functions of their arguments alone.

// The program's stored files are UTF-8, but files written by older versions
// on Windows hold Czech and Slovak text in Windows-1250. Each line (or
// value) is read in whichever of the two it is written in, and written back
// in the same, so a line nobody changed keeps its bytes.
enum class TextEncoding : uint8_t { Utf8, Windows1250 };

// The bytes as UTF-8 when they are valid UTF-8 (a byte-order mark at the
// start is kept as U+FEFF), else as Windows-1250. Every one of the 256
// bytes stands for a character of its own in Windows-1250 (the five it
// leaves unassigned for the C1 control of the same number), so nothing is
// ever replaced and the text encodes back to the same bytes.
QString DecodeStoredText(QByteArrayView bytes, TextEncoding *encoding = nullptr);

// The same, kept compactly: an ASCII line goes into the CompactText as it
// is, with no QString made on the way.
CompactText DecodeStoredCompactText(QByteArrayView bytes, TextEncoding *encoding = nullptr);

// The bytes as Windows-1250, as above.
QString Windows1250ToText(QByteArrayView bytes);

// Appends the text in the encoding, so that it decodes back to the same
// text: in UTF-8 where Windows-1250 cannot hold every character of it (a
// text changed since it was read) or its Windows-1250 bytes would be valid
// UTF-8.
void AppendStoredText(QByteArray &out, QStringView text, TextEncoding encoding);
