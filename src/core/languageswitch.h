// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// SwitchLanguage and the translators on the main thread; the look-ups on
// any thread.

// The language the user's environment asks for, without encoding and
// modifier, e.g. "cs_CZ": as gettext reads it, the first entry of the list
// in LANGUAGE ("fr:en") that the program has texts for (a catalogue in
// one of the folders, or Czech, the language it is written in), else the
// first of LC_ALL, LC_MESSAGES and LANG that is set; empty when none is set
// or it is "C"/"POSIX". The second form looks in the program's folders.
QString SystemLanguageCode(const QStringList &localeFolders);
QString SystemLanguageCode();

// Where a code's catalogue lies, and the code of the folder that held it
// (the code itself, or its first two letters).
struct CatalogueFile
{
    QString path;
    QString language;
};

// The catalogue for a language code: locale/<code>/LC_MESSAGES/default.mo in
// the first of the folders that has it, else the same for the code's first
// two letters; an empty path when there is none. The empty code means the
// system's language. Codes that are not plain letters, digits, "_" and "-"
// never name a folder.
CatalogueFile FindCatalogue(const QString &code, const QStringList &localeFolders);

// The same in the program's locale folders; only the path.
QString CatalogueFileFor(const QString &code);

// Makes later translations use the catalogue of the code (unchanged; empty
// for the system's language). A code without a catalogue shows the Czech
// source texts. Qt's own texts (standard buttons, file dialogs) and the
// default locale, which gives numbers their marks, follow the language the
// program then shows; dates and times keep the system's (DateTimeLocale).
void SwitchLanguage(const QString &code);

// The language of the texts now shown: the catalogue's code ("en", "sk"),
// or "cs" for the program's own texts. Any thread.
QString LanguageInForce();

// Each source text with its translations in every catalogue of the given
// locale folders, each spelling once, the source first: what a stored text
// may hold when it was written in whichever language the program spoke.
QList<QStringList> TextsInEveryLanguage(const QList<const char *> &czechSources, const QStringList &localeFolders);
