// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/datetimetext.h"

#include <QRegularExpression>

namespace {

std::optional<QLocale> chosenLocale;

} // namespace

QLocale DateTimeLocale()
{
    return chosenLocale.value_or(QLocale::system());
}

void SetDateTimeLocale(const std::optional<QLocale> &locale)
{
    chosenLocale = locale;
}

QString ShortDateFormat()
{
    QString format = DateTimeLocale().dateFormat(QLocale::ShortFormat);
    // Widen a two-digit year; a format that already has four digits stays.
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return format;
}

QString LongTimeFormat()
{
    QString format = DateTimeLocale().timeFormat(QLocale::LongFormat);
    // Drop the time-zone part ("t", "tt", "ttt", "tttt") and the blanks around it.
    static const QRegularExpression zone(QStringLiteral("\\s*(?<![A-Za-z])t+(?![A-Za-z])\\s*"));
    format.replace(zone, QStringLiteral(" "));
    return format.trimmed();
}

QString DateTimeText(const QDateTime &moment)
{
    const QLocale locale = DateTimeLocale();
    return locale.toString(moment.date(), ShortDateFormat()) + QLatin1Char(' ')
           + locale.toString(moment.time(), LongTimeFormat());
}
