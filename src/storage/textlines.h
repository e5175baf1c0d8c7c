#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The program's stored lists are UTF-8 text. A line ends at LF, with or
// without a CR before it; the last line may lack its LF. Lines are written
// with CR LF.

// The whole file, or nothing when it does not exist or cannot be opened. A
// read that fails part-way keeps the complete lines read before the failure.
std::optional<QByteArray> ReadStoredText(const QString &path);

// The lines of the text, empty ones included, each decoded from UTF-8 (an
// invalid sequence becomes U+FFFD).
std::vector<QString> SplitStoredLines(const QByteArray &text);

// Appends the line and its CR LF.
void AppendStoredLine(QByteArray &out, const QString &line);
