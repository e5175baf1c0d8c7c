// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Small file helpers of the tests.

#include "storage/inifile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// The whole file, or "<missing>".
inline QByteArray FileContents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces the file with the bytes; false when it cannot.
inline bool WriteFileContents(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// The stored form of a password in a settings file: section "login" or
// "proxy", key "pass"; "<none>" when the key is missing.
inline QString StoredPassword(const QString &settingsPath, const char *section)
{
    return IniFile::read(settingsPath)
        .value_or(IniFile{})
        .readString(QString::fromLatin1(section), u"pass", QStringLiteral("<none>"));
}

// Makes a file of the size (sparse when large), and its folders; returns the
// path. A failure ends the test program.
inline QString MakeFile(const QString &path, qint64 size = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
        qFatal("cannot make %s", qPrintable(path));
    return path;
}
