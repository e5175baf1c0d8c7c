// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <chrono>
#include <optional>

// Passwords in the desktop's Secret Service (gnome-keyring, KWallet...),
// under a schema of the program's own: one item per entry name and program
// folder, so two program folders keep two passwords.
//
// Each call runs on a short-lived thread and is waited for at most
// AnswerTimeout; a bus whose secrets service can be started but never
// answers would otherwise hold the caller for 25 s. No event loop runs while
// the caller waits. A call that was given up is cancelled and its thread ends
// on its own; until it has, and for a while after, further calls give up at
// once.
class SecretKeyring
{
public:
    static constexpr std::chrono::milliseconds AnswerTimeout{2000};

    explicit SecretKeyring(QString programFolder);

    // The stored password; nothing when there is no such item or no answer.
    std::optional<QString> lookup(const QString &entry) const;
    // True once the service has stored the password.
    bool store(const QString &entry, const QString &password) const;
    // True once the service has answered (whether or not an item was there).
    bool remove(const QString &entry) const;

    // Calls given up on whose threads have not ended yet.
    static int abandonedCalls() noexcept;

private:
    QString folder;
};
