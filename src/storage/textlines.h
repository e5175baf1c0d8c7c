#pragma once

#include <QString>

#include <functional>

// The program's stored lists are UTF-8 text. A line ends at LF, with or
// without a CR before it; the last line may lack its LF. Lines are written
// with CR LF.

// Hands each line of the file to the function in order, empty ones included,
// decoded from UTF-8 (an invalid sequence becomes U+FFFD). The file is read
// piece by piece, so a long list never lies in memory twice. False when the
// file does not exist or cannot be opened; a read that fails part-way ends
// the lines there, a line cut short by the failure left out.
bool ReadStoredLines(const QString &path, const std::function<void(QString line)> &take);

// Appends the line and its CR LF.
void AppendStoredLine(QByteArray &out, const QString &line);
