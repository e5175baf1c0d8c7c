// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class CommandLine;

// The main thread, before and instead of any window.

// The forms of the program that run without a window: --help, --version, a
// usage error, --send, --login and --logout. Each runs in an application object without a
// display, touches no window and opens no socket of the single instance;
// the result is the process's exit status.
int RunWithoutWindow(const CommandLine &commandLine, char *programPath);

// The language code stored in the program folder's settings.ini, read
// without writing anything; empty (the system's language) when there is none.
QString StoredLanguageCode();
