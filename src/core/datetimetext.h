// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// Any thread; they read DateTimeLocale().

// The date and time text of history rows and activity log entries: the
// date in the locale's short format with a four-digit year, one space, the
// time in the locale's long format without its time zone.
QString DateTimeText(const QDateTime &moment = QDateTime::currentDateTime());

// The two formats that DateTimeText uses, in DateTimeLocale().
QString ShortDateFormat();
QString LongTimeFormat();

// The locale the dates and times of the history and the activity log are
// written and read back in: the system's, whichever language the window
// shows, so that the stored times keep one form from run to run (numbers
// follow the language: SwitchLanguage). Tests choose another one; nullopt
// returns to the system's. Read on any thread; set it only while no other
// thread reads it.
QLocale DateTimeLocale();
void SetDateTimeLocale(const std::optional<QLocale> &locale);
