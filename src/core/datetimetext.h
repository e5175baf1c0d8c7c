// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QString>

// Any thread; they read the default locale.

// The date and time text of history rows and activity log entries: the
// date in the locale's short format with a four-digit year, one space, the
// time in the locale's long format without its time zone.
QString DateTimeText(const QDateTime &moment = QDateTime::currentDateTime());

// The two formats that DateTimeText uses, for the default locale.
QString ShortDateFormat();
QString LongTimeFormat();
