// SPDX-License-Identifier: GPL-3.0-or-later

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
    // Unless ok: whether the page is text at all, and the service's words
    // on it as ServiceWords gives them.
    bool readable = true;
    QString reason;
};
ResultAnswer ReadResultAnswer(const QByteArray &page);

// The longest reason taken from an answer, in characters.
inline constexpr int MaxServiceWords = 200;

// What an answer says, fit to be shown and logged as a failure's reason:
// each run of blanks and line breaks one space, trimmed, cut to
// MaxServiceWords characters with "…" after a cut. Nothing when the answer
// is no text (not UTF-8, or holding a NUL, as a compressed or binary body
// does): then the program says what failed in its own words.
std::optional<QString> ServiceWords(QByteArrayView answer);
