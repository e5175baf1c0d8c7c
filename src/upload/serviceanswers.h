#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Any thread: functions of the answers alone.

// How the service's answers are read, apart from the requests that fetch them.

// The user identifier a login answer gives: the whole body, unchanged and
// untrimmed (possibly empty). Nothing when the service refused the login,
// which it says with exactly "ERROR".
std::optional<QString> ReadLoginAnswer(const QByteArray &body);

// A result page: "OK", two characters the program skips, then the download
// address. A byte-order mark at its start is skipped.
struct ResultAnswer
{
    bool ok = false;  // the page begins with "OK"
    QString text;     // the page's text, trimmed
    QString address;  // from the fifth character on, when ok
};
ResultAnswer ReadResultAnswer(const QByteArray &page);
