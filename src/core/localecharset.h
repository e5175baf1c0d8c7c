// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Texts for a terminal in the character set of the user's locale (LC_ALL,
// LC_CTYPE, LANG), as the C library's own programs write them: UTF-8 under
// a UTF-8 locale, ISO-8859-2 under cs_CZ.ISO-8859-2, ASCII under C. A
// character the set lacks is written without its accents ("č" as "c"),
// typographic quotes and dashes as their ASCII forms, anything else as "?".
// Any thread.
QByteArray InLocaleCharset(QStringView text);

// The character set of the user's locale as iconv names it ("UTF-8",
// "ISO-8859-2", "ANSI_X3.4-1968"); read once.
const QByteArray &LocaleCharset();

// Bytes in the named character set as text; nothing is dropped silently: a
// byte the set does not define becomes U+FFFD.
QString FromCharset(QByteArrayView bytes, const char *charset);
