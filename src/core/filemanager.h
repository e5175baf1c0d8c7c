// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

#include <functional>

// Asks the desktop's file manager (org.freedesktop.FileManager1 on the
// session bus, as GNOME Files, Dolphin, Nemo and others offer it) to open
// the folders of the files with the files selected there. The call does
// not wait: where no file manager answers, or one refuses, `fallback` gets
// the files, from the event loop. User-interface thread.
void ShowInFileManager(const QStringList &files, std::function<void(const QStringList &)> fallback);

// A local file's address with its name's bytes, as the desktop takes them.
QString FileAddress(const QString &path);
