// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/passwordstore.h"

#include "storage/sealedbox.h"
#include "storage/secretkeyring.h"

#include <sodium.h>

namespace {

// Turns stored password text into passwords and back, with one slot of memory per key. open fills
// the slot with the stored form and a hash of the password it returned. protect hands that form
// back while the hash still matches; otherwise it tries the keyring first, the key file second,
// and records the result. passwordEntered must come before protect, or a typed password equal to
// the remembered one would count as unchanged.
const QString KeyringPrefix = QStringLiteral("keyring:");
const QString SealedPrefix = QStringLiteral("sealed:");

size_t indexOf(PasswordKey key)
{
    return key == PasswordKey::Login ? 0 : 1;
}

} // namespace

QByteArray PasswordStore::fingerprint(const QString &password)
{
    // A key of this run only: the hash tells nothing outside the process.
    static const auto runKey = [] {
        // Drawn once and then reused, because two hashes can be compared only when made under the
        // same key.
        std::array<unsigned char, crypto_generichash_KEYBYTES> key{};
        if (sodium_init() >= 0)
            randombytes_buf(key.data(), key.size());
        return key;
    }();
    QByteArray text = password.toUtf8();
    QByteArray hash(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(hash.data()), size_t(hash.size()),
                       reinterpret_cast<const unsigned char *>(text.constData()), size_t(text.size()), runKey.data(),
                       runKey.size());
    // Wipes the UTF-8 copy only; the caller's string is untouched.
    sodium_memzero(text.data(), size_t(text.size()));
    return hash;
}

bool PasswordStore::IsProtectedForm(const QString &stored)
{
    return stored.startsWith(KeyringPrefix) || stored.startsWith(SealedPrefix);
}

QString PasswordStore::entryName(PasswordKey key)
{
    return key == PasswordKey::Login ? QStringLiteral("login/pass") : QStringLiteral("proxy/pass");
}

QString PasswordStore::open(PasswordKey key, const QString &stored, const QString &programFolder)
{
    Slot &slot = slots[indexOf(key)];
    std::optional<QString> password;
    if (stored.startsWith(KeyringPrefix)) {
        password = SecretKeyring(programFolder).lookup(stored.mid(KeyringPrefix.size()));
    } else if (stored.startsWith(SealedPrefix)) {
        password = SealedBox().open(stored.mid(SealedPrefix.size()));
    } else {
        // Empty, or plain from an older file: protected at the next save.
        slot = Slot{};
        return stored;
    }
    // A failed open counts as an empty password, so protect called later with an empty one matches
    // the hash and returns the stored form.
    const QString opened = password.value_or(QString());
    slot = Slot{stored, fingerprint(opened), true};
    return opened;
}

PasswordStore::Protected PasswordStore::protect(PasswordKey key, const QString &password,
                                                const QString &programFolder)
{
    Slot &slot = slots[indexOf(key)];
    if (slot.keep && fingerprint(password) == slot.password)
        return {slot.storedForm, std::nullopt};

    const SecretKeyring keyring(programFolder);
    const QString entry = entryName(key);
    QString form;
    if (password.isEmpty()) {
        // The old item would only keep a password the user has dropped.
        if (slot.storedForm.startsWith(KeyringPrefix))
            keyring.remove(slot.storedForm.mid(KeyringPrefix.size()));
    } else if (keyring.store(entry, password)) {
        // For Login this gives "keyring:login/pass"; open cuts the prefix and looks up
        // "login/pass".
        form = KeyringPrefix + entry;
    } else {
        const SealedBox box;
        const std::optional<QString> sealed = box.seal(password);
        if (!sealed)
            return {QString(), UnableToWriteText(box.keyFile())};
        form = SealedPrefix + *sealed;
    }
    // A failed seal returns before this, leaving the slot as it was, so the next call tries again.
    slot = Slot{form, fingerprint(password), true};
    return {form, std::nullopt};
}

void PasswordStore::passwordEntered(PasswordKey key)
{
    // storedForm stays, since protect needs it to remove the keyring item when the new password is
    // empty.
    slots[indexOf(key)].keep = false;
}

void PasswordStore::clear()
{
    slots = {};
}

PasswordStore &Passwords()
{
    static PasswordStore store;
    return store;
}
