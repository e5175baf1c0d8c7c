// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The C library's text for an error number in the language the program
// shows (core/languageswitch.h), taken with strerror_l from a locale of that
// language where the system has one and the C library a translation, so
// that it does not stand in English inside a Czech sentence; else the
// English text in quotes. Any thread.
QString SystemErrorText(int errorNumber);
