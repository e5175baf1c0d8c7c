// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/settingsexchange.h"

#include "core/definitions.h"
#include "core/strtoint.h"
#include "storage/passwordstore.h"
#include "ui/dialogrunner.h"
#include "ui/formsettings.h"

// Carries the settings through a SettingsFields value twice, from the globals into the form and,
// after OK, back again. Any other ending returns before the first write, so the globals stay as
// they were. Numbers travel as text and are parsed only on the way back.
bool ExchangeSettings(QWidget *owner)
{
    TFormSettings form(owner);

    SettingsFields shown;
    shown.LoginName = LoginName.get();
    shown.LoginPassword = LoginPassword.get();
    shown.AutoStart = AutoStart;
    shown.ProxyHost = ProxyHost.get();
    shown.ProxyPort = QString::number(ProxyPort);
    shown.ProxyUserName = ProxyUserName.get();
    shown.ProxyPassword = ProxyPassword.get();
    shown.ProxyUse = ProxyUse;
    shown.MaxBaud = QString::number(MaxBaud);
    shown.Retries = TransferRetries;
    shown.Notifications = Notifications;
    shown.CloseToTray = CloseToTray;
    shown.CopyOnSend = CopyOnSend;
    form.fill(shown);

    if (DialogRunner::exec(&form) != QDialog::Accepted)
        return false;

    // Each value is replaced whole: the upload worker may read them meanwhile.
    const SettingsFields entered = form.fields();
    LoginName.set(entered.LoginName);
    LoginPassword.set(entered.LoginPassword);
    // The password is written in either case; the store is told only when the form reports an
    // entry, and after the new value is in place.
    if (form.loginPasswordEntered())
        Passwords().passwordEntered(PasswordKey::Login);
    AutoStart = entered.AutoStart;
    ProxyHost.set(entered.ProxyHost);
    ProxyPort = StrToIntDef(entered.ProxyPort, DefaultProxyPort);
    ProxyUserName.set(entered.ProxyUserName);
    ProxyPassword.set(entered.ProxyPassword);
    if (form.proxyPasswordEntered())
        Passwords().passwordEntered(PasswordKey::Proxy);
    ProxyUse = entered.ProxyUse;
    // The fallback is read before the assignment: with 512 in force, the text "abc" leaves 512.
    MaxBaud = StrToIntDef(entered.MaxBaud, MaxBaud);
    TransferRetries = entered.Retries;
    Notifications = entered.Notifications;
    CloseToTray = entered.CloseToTray;
    CopyOnSend = entered.CopyOnSend;

    // The next file logs in again with what is set now.
    UserId.set({});
    return true;
}
