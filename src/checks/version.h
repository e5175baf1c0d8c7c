// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Any thread: nothing here keeps state.

// The version text of the program, four numbers joined by "." (for example
// 0.1.0.1), fixed when the program is built.
QString FileVersionText();

// 1 if version A is newer than B, -1 if older, 0 if neither. Compared part by
// part as numbers, over as many parts as the shorter text has; a part that is
// not a number counts as 0.
int CompareVersions(const QString &a, const QString &b);

// The path with exactly one "/" at its end; an empty path becomes "/".
QString AddTrailingSeparator(const QString &path);

// The user's documents folder (XDG), ending with "/".
QString DocumentsFolder();
