// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/writeerror.h"

#include <QByteArray>
#include <QString>

#include <array>

enum class PasswordKey { Login, Proxy };

// The stored forms of the two passwords in settings.ini:
//
//   "keyring:<entry>"  held by the Secret Service (SecretKeyring);
//   "sealed:<base64>"  sealed under the user's own key file (SealedBox);
//   anything else      a plain password from an older file.
//
// It remembers the form each password was read from, so that a form that
// cannot be opened this run (keyring locked or absent, entry gone, key
// changed) is written back as it was instead of being lost, unless the user
// has entered a new password meanwhile. Of the password read it keeps only
// a keyed hash, to see whether the password in force is still that one.
// Used on the user-interface thread.
class PasswordStore
{
public:
    // The password for the value read from the file: empty when the stored
    // form cannot be opened now.
    QString open(PasswordKey key, const QString &stored, const QString &programFolder);

    // The value to write for the password now in force: the form it was read
    // from while the password is the one read and the user has not entered
    // one, else a new protected form (empty for an empty password). When
    // neither the keyring nor the key file can take it, the error instead
    // ("Unable to write to %s" with the key file); the password is never
    // written as it is.
    struct Protected
    {
        QString StoredForm;
        WriteError Error;
    };
    Protected protect(PasswordKey key, const QString &password, const QString &programFolder);

    // The user typed a password of their own for the key.
    void passwordEntered(PasswordKey key);

    // Forgets what was read (a fresh run).
    void clear();

    // Whether the value read from the file is one of the two protected forms.
    static bool IsProtectedForm(const QString &stored);

    // The entry name of the key in the keyring ("login/pass").
    static QString entryName(PasswordKey key);

private:
    struct Slot
    {
        QString storedForm;  // a protected form as read or last written
        QByteArray password; // keyed hash of the password that form holds
        bool keep = false;   // write storedForm back as it is
    };
    static QByteArray fingerprint(const QString &password);
    std::array<Slot, 2> slots;
};

// The program's one store, used by the settings load and save and told by
// the settings dialog when a password was entered.
PasswordStore &Passwords();
