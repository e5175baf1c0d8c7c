// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The names of a list of files (--files-from): a file, or standard input
// for "-"; separated by NUL bytes (find -print0), or else by line ends (LF,
// a CR before it dropped). Each name is kept as its bytes (core/filepath.h);
// empty names name nothing and are left out. Used on the sending thread.
struct NamesList
{
    QStringList names;
    int error = 0; // errno of the open or a read that failed; 0 when read whole
};

// Reads the list until its end. stop is asked at least every 100 ms while
// nothing comes (a pipe that a slow find fills); a stop ends the reading
// with what has come so far.
NamesList ReadNamesList(const QString &source, bool nullSeparated, const std::function<bool()> &stop);
