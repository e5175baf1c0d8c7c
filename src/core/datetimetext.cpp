// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/datetimetext.h"

#include <QRegularExpression>

#include <mutex>

namespace {

std::optional<QLocale> chosenLocale;

// The two formats, made once for the locale in force: each row and log
// entry of a run needs them, and making them runs two expressions.
struct Formats
{
    QLocale locale;
    QString date;
    QString time;
};
std::mutex formatsMutex;
std::optional<Formats> formats;

QString shortDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Widen a two-digit year; a format that already has four digits stays.
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return format;
}

QString longTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Drop the time-zone part ("t", "tt", "ttt", "tttt") and the blanks around it.
    static const QRegularExpression zone(QStringLiteral("\\s*(?<![A-Za-z])t+(?![A-Za-z])\\s*"));
    format.replace(zone, QStringLiteral(" "));
    return format.trimmed();
}

Formats formatsInForce()
{
    std::lock_guard<std::mutex> hold(formatsMutex);
    if (!formats) {
        const QLocale locale = DateTimeLocale();
        formats = Formats{locale, shortDateFormat(locale), longTimeFormat(locale)};
    }
    return *formats;
}

} // namespace

QLocale DateTimeLocale()
{
    return chosenLocale.value_or(QLocale::system());
}

void SetDateTimeLocale(const std::optional<QLocale> &locale)
{
    chosenLocale = locale;
    std::lock_guard<std::mutex> hold(formatsMutex);
    formats.reset();
}

QString ShortDateFormat()
{
    return formatsInForce().date;
}

QString LongTimeFormat()
{
    return formatsInForce().time;
}

QString DateTimeText(const QDateTime &moment)
{
    const Formats in = formatsInForce();
    return in.locale.toString(moment.date(), in.date) + QLatin1Char(' ') + in.locale.toString(moment.time(), in.time);
}
