// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/writeerror.h"

#include <QString>

#include <functional>

struct WindowLayout;

// The main thread: the window's at its start and close, or that of a run
// without a window.

// settings.ini: read once while the main window is created, written once at
// its close. The passwords are opened and protected through Passwords().

using ApplyLanguageFunction = std::function<void(const QString &languageCode)>;

// Reads the file into the settings values, in this order: autostart; the
// language, handed at once to applyLanguage; UploadSwitch from AutoStart;
// the login; the proxy; the speed cap. A missing file or a value of the
// wrong form gives the defaults; nothing is reported.
void LoadSettings(const QString &path, const ApplyLanguageFunction &applyLanguage);

// Writes the ten keys in their order, and the window's layout where one is
// given; every other line of the file stays as it was. When it cannot, the
// file is left as it was and the error ("Unable to write to %s") is returned.
[[nodiscard]] WriteError SaveSettings(const QString &path, const WindowLayout *layout = nullptr);

// Sets the login of the file to the name and the password, the password
// protected as the save protects it (the keyring, else sealed); an empty
// name and password remove the login (and the keyring's item). Every other
// line of the file stays as it was; a file without a login that is asked
// to remove one is not written. The caller holds the folder's lock, so
// that no window writes the file meanwhile. The error as with SaveSettings.
[[nodiscard]] WriteError StoreLogin(const QString &path, const QString &name, const QString &password);

// Replaces a password the file holds in the clear ("pass=" of [login] or
// [proxy], from an older file or written by hand) by its protected form;
// every other byte stays as it was, and a file without one is not written.
// The caller holds the folder's lock.
[[nodiscard]] WriteError SealClearPasswords(const QString &path);

// The window's layout the file holds (storage/windowlayout.h); the
// defaults for a missing or unreadable file.
WindowLayout LoadWindowLayout(const QString &path);
