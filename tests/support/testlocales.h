// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Locales made for a test with localedef(1) into a folder of its own, for
// the program to find through LOCPATH: a machine (or CI) need not have
// generated them. Needs the locales package's sources.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

// Makes the locale (say "cs_CZ" in "ISO-8859-2") in the folder unless it is
// there already; its name ("cs_CZ.ISO-8859-2"), or empty when it cannot be
// made.
inline QString MakeTestLocale(const QString &folder, const QString &territory, const QString &charset)
{
    const QString name = territory + QLatin1Char('.') + charset;
    const QString target = folder + QLatin1Char('/') + name;
    if (QFileInfo(target + QStringLiteral("/LC_CTYPE")).exists())
        return name;
    QDir().mkpath(folder);
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), territory, QStringLiteral("-f"), charset, target});
    // Its warnings (a status of 1) leave a locale that works.
    if (!localedef.waitForFinished(60000) || !QFileInfo(target + QStringLiteral("/LC_CTYPE")).exists())
        return {};
    return name;
}
