#include "storage/passwordstore.h"

#include "storage/sealedbox.h"
#include "storage/secretkeyring.h"

namespace {

const QString KeyringPrefix = QStringLiteral("keyring:");
const QString SealedPrefix = QStringLiteral("sealed:");

size_t indexOf(PasswordKey key)
{
    return key == PasswordKey::Login ? 0 : 1;
}

} // namespace

QString TPasswordStore::entryName(PasswordKey key)
{
    return key == PasswordKey::Login ? QStringLiteral("login/pass") : QStringLiteral("proxy/pass");
}

QString TPasswordStore::open(PasswordKey key, const QString &stored, const QString &programFolder)
{
    Slot &slot = slots[indexOf(key)];
    std::optional<QString> password;
    if (stored.startsWith(KeyringPrefix)) {
        password = TSecretKeyring(programFolder).lookup(stored.mid(KeyringPrefix.size()));
    } else if (stored.startsWith(SealedPrefix)) {
        password = TSealedBox().open(stored.mid(SealedPrefix.size()));
    } else {
        // Empty, or plain from an older file: protected at the next save.
        slot = Slot{};
        return stored;
    }
    slot = Slot{stored, true};
    return password.value_or(QString());
}

QString TPasswordStore::protect(PasswordKey key, const QString &password, const QString &programFolder)
{
    Slot &slot = slots[indexOf(key)];
    if (slot.keep)
        return slot.storedForm;

    const TSecretKeyring keyring(programFolder);
    const QString entry = entryName(key);
    QString form;
    if (password.isEmpty()) {
        // The old item would only keep a password the user has dropped.
        if (slot.storedForm.startsWith(KeyringPrefix))
            keyring.remove(slot.storedForm.mid(KeyringPrefix.size()));
    } else if (keyring.store(entry, password)) {
        form = KeyringPrefix + entry;
    } else {
        form = SealedPrefix + TSealedBox().seal(password);
    }
    slot = Slot{form, true};
    return form;
}

void TPasswordStore::passwordEntered(PasswordKey key)
{
    slots[indexOf(key)].keep = false;
}

void TPasswordStore::clear()
{
    slots = {};
}

TPasswordStore &PasswordStore()
{
    static TPasswordStore store;
    return store;
}
