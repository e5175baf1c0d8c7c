// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/settingsfile.h"

#include "core/definitions.h"
#include "storage/inifile.h"
#include "storage/passwordstore.h"
#include "storage/windowlayout.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

constexpr QStringView Global = u"global";
constexpr QStringView Login = u"login";
constexpr QStringView Proxy = u"proxy";
constexpr QStringView Transfer = u"transfer";

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

void LoadSettings(const QString &path, const ApplyLanguageFunction &applyLanguage)
{
    // An unreadable file gives the defaults, as a missing one does.
    const IniFile ini = IniFile::read(path).value_or(IniFile{});
    const QString folder = folderOf(path);
    PasswordStore &passwords = Passwords();

    AutoStart = ini.readBool(Global, u"autostart", false);
    const QString language = ini.readString(Global, u"language", QString());
    LanguageCode.set(language);
    if (applyLanguage)
        applyLanguage(language);
    UploadSwitch = AutoStart.load();
    Notifications = ini.readBool(Global, u"notifications", true);
    CloseToTray = ini.readBool(Global, u"closetotray", false);
    CopyOnSend = ini.readBool(Global, u"copyonsend", false);

    LoginName.set(ini.readString(Login, u"name", QString()));
    LoginPassword.set(passwords.open(PasswordKey::Login, ini.readString(Login, u"pass", QString()), folder));

    ProxyUse = ini.readBool(Proxy, u"use", false);
    ProxyHost.set(ini.readString(Proxy, u"host", QString()));
    ProxyPort = ini.readInteger(Proxy, u"port", DefaultProxyPort);
    ProxyUserName.set(ini.readString(Proxy, u"name", QString()));
    ProxyPassword.set(passwords.open(PasswordKey::Proxy, ini.readString(Proxy, u"pass", QString()), folder));

    MaxBaud = ini.readInteger(Transfer, u"maxbaud", MaxBaud.load());
    // Out of range is as good as missing.
    const int32_t retries = ini.readInteger(Transfer, u"retries", DefaultTransferRetries);
    TransferRetries = retries >= 0 && retries <= MostTransferRetries ? retries : DefaultTransferRetries;
    TransfersAtOnce = std::clamp(ini.readInteger(Transfer, u"parallel", 1), 1, MostTransfersAtOnce);
}

WriteError SaveSettings(const QString &path, const WindowLayout *layout)
{
    // The file is read again, so that whatever else it holds now is kept;
    // one that exists but cannot be read is not written over.
    std::optional<IniFile> ini = IniFile::read(path);
    if (!ini)
        return UnableToWriteText(path);
    const QString folder = folderOf(path);
    PasswordStore &passwords = Passwords();
    const PasswordStore::Protected login = passwords.protect(PasswordKey::Login, LoginPassword.get(), folder);
    if (login.Error)
        return login.Error;
    const PasswordStore::Protected proxy = passwords.protect(PasswordKey::Proxy, ProxyPassword.get(), folder);
    if (proxy.Error)
        return proxy.Error;

    ini->writeBool(Global, u"autostart", AutoStart);
    ini->writeString(Global, u"language", LanguageCode.get());
    // Keys newer than the older files are written once they hold anything
    // but their default, or once the file has them: a file the user has
    // not changed stays byte for byte.
    if (!Notifications || ini->value(Global, u"notifications"))
        ini->writeBool(Global, u"notifications", Notifications);
    if (CloseToTray || ini->value(Global, u"closetotray"))
        ini->writeBool(Global, u"closetotray", CloseToTray);
    if (CopyOnSend || ini->value(Global, u"copyonsend"))
        ini->writeBool(Global, u"copyonsend", CopyOnSend);
    ini->writeString(Login, u"name", LoginName.get());
    ini->writeString(Login, u"pass", login.StoredForm);
    ini->writeBool(Proxy, u"use", ProxyUse);
    ini->writeString(Proxy, u"host", ProxyHost.get());
    ini->writeInteger(Proxy, u"port", ProxyPort);
    ini->writeString(Proxy, u"name", ProxyUserName.get());
    ini->writeString(Proxy, u"pass", proxy.StoredForm);
    ini->writeInteger(Transfer, u"maxbaud", MaxBaud);
    if (TransferRetries != DefaultTransferRetries || ini->value(Transfer, u"retries"))
        ini->writeInteger(Transfer, u"retries", TransferRetries);
    if (TransfersAtOnce != 1 || ini->value(Transfer, u"parallel"))
        ini->writeInteger(Transfer, u"parallel", TransfersAtOnce);
    if (layout)
        WriteWindowLayout(*ini, *layout);
    // Flushed to disk and renamed over the old file in one step.
    return ini->save(path);
}

WriteError StoreLogin(const QString &path, const QString &name, const QString &password)
{
    std::optional<IniFile> ini = IniFile::read(path);
    if (!ini)
        return UnableToWriteText(path);
    const QString folder = folderOf(path);
    PasswordStore &passwords = Passwords();
    // What the file holds now, so that an item of the keyring it names is
    // replaced or removed rather than left behind.
    const QString stored = ini->readString(Login, u"pass", QString());
    if (name.isEmpty() && password.isEmpty() && stored.isEmpty() && ini->readString(Login, u"name", {}).isEmpty())
        return std::nullopt;
    passwords.open(PasswordKey::Login, stored, folder);
    passwords.passwordEntered(PasswordKey::Login);
    const PasswordStore::Protected login = passwords.protect(PasswordKey::Login, password, folder);
    if (login.Error)
        return login.Error;
    ini->writeString(Login, u"name", name);
    ini->writeString(Login, u"pass", login.StoredForm);
    return ini->save(path);
}

WriteError SealClearPasswords(const QString &path)
{
    std::optional<IniFile> ini = IniFile::read(path);
    if (!ini)
        return UnableToWriteText(path);
    const QString folder = folderOf(path);
    PasswordStore &passwords = Passwords();
    for (const auto &[section, key] : {std::pair{Login, PasswordKey::Login}, std::pair{Proxy, PasswordKey::Proxy}}) {
        const QString stored = ini->readString(section, u"pass", QString());
        if (stored.isEmpty() || PasswordStore::IsProtectedForm(stored))
            continue;
        passwords.open(key, stored, folder);
        const PasswordStore::Protected sealed = passwords.protect(key, stored, folder);
        if (sealed.Error)
            return sealed.Error;
        ini->writeString(section, u"pass", sealed.StoredForm);
    }
    // Unchanged, it is not written.
    return ini->save(path);
}

WindowLayout LoadWindowLayout(const QString &path)
{
    return ReadWindowLayout(IniFile::read(path).value_or(IniFile{}));
}
