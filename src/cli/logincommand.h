// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include "core/instancelock.h"

#include <memory>
#include <optional>

class BatchSender;
class CommandLine;
class TerminalOutput;

// The --login and --logout forms: a machine without a display set up from
// a terminal. --login asks for the password (core/passwordprompt.h), checks
// name and password with the service once through the settings' proxy, and
// stores them for the program folder as the settings dialog does (the
// keyring, else sealed with the user's key); --logout removes them. Both
// change nothing while a window runs on the folder, whose close would write
// its own login over them. Run on the main thread; the check runs on a
// thread of its own, broken off by SIGINT, SIGTERM and SIGHUP.
class LoginCommand
{
public:
    // The exit statuses; a signal gives 128 and its number.
    enum Status {
        Stored = 0,    // accepted and stored; for --logout, removed
        NotStored = 1, // the service could not be reached (stored all the same), or nothing could be stored
        Refused = 4,   // the service refused the login: nothing stored
    };

    explicit LoginCommand(const CommandLine &commandLine);
    ~LoginCommand();
    LoginCommand(const LoginCommand &) = delete;
    LoginCommand &operator=(const LoginCommand &) = delete;

    int Run();

private:
    int logIn(const QString &settingsPath);
    int logOut(const QString &settingsPath);
    // The folder's lock, held; nothing, with a word why, when a window
    // holds the folder or it cannot be used.
    std::optional<InstanceLock> holdFolder();
    int store(const QString &settingsPath, const QString &name, const QString &password);

    const bool Logout;
    const QString Name;
    std::unique_ptr<TerminalOutput> Output;
    std::unique_ptr<BatchSender> Sender;
};
