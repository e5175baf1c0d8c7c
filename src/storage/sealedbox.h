// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <optional>

// Seals passwords with a secret key that only this user can read: the file
// secret.key (mode 0600) in the user's own data folder, made at first need.
// It is kept apart from the program folder, so a copied program folder does
// not carry the key with it.
//
// Any thread; each box reads the key for itself.
class SealedBox
{
public:
    explicit SealedBox(QString keyFilePath = defaultKeyFilePath());

    // secret.key in the per-user application data folder.
    static QString defaultKeyFilePath();

    // Base64 of a fresh nonce and the ciphertext; nothing when no key can be
    // read or made.
    std::optional<QString> seal(const QString &password) const;

    // The password, or nothing when the text was not sealed with this key
    // (another key, altered, cut short, not base64) or there is no key.
    std::optional<QString> open(const QString &sealed) const;

    const QString &keyFile() const noexcept { return keyFilePath; }

private:
    QString keyFilePath;
};
