// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// User-interface thread only.

// Why a start does not run: the program that holds its program folder
// cannot be reached (or does not take the command line), the folder's lock
// file cannot be used, or files of the folder are no regular files.
enum class StartRefusal { Unreachable, Unlockable, NotRegularFiles };

// Tells the user in an error box, in the system's language, through the
// dialog helper (and so the test seam's answers). Before any window exists.
// details: the lines that say which files are not what they must be.
void ShowStartRefused(StartRefusal why, const QString &programFolder, const QStringList &details = {});
