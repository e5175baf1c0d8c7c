#pragma once

#include <QString>

// User-interface thread only.

// Why a start does not run: the program that holds its program folder
// cannot be reached (or does not take the command line), or the folder's
// lock file cannot be used.
enum class StartRefusal { Unreachable, Unlockable };

// Tells the user in an error box, in the system's language, through the
// dialog helper (and so the test seam's answers). Before any window exists.
void ShowStartRefused(StartRefusal why, const QString &programFolder);
