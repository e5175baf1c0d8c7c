// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <optional>

// A password for a form without a window: asked for on the terminal with
// the echo off when standard input is one (the prompt on standard error),
// else the first line of standard input. SIGINT, SIGTERM and SIGHUP end the
// wait; the terminal gets its echo back whatever happens. Used on the main
// thread, before any other thread runs.
struct PasswordAnswer
{
    std::optional<QString> password; // nothing when it could not be read
    int signalNumber = 0;            // the signal that ended the wait, 0 when none
    int error = 0;                   // errno of a read that failed
};
PasswordAnswer ReadPassword(const QString &prompt);
