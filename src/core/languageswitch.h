#pragma once

#include <QString>

// The language the user's environment asks for (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG, first set wins), without encoding and modifier, e.g.
// "cs_CZ"; empty when none is set or it is "C"/"POSIX".
QString SystemLanguageCode();

// The catalogue for a language code: locale/<code>/LC_MESSAGES/default.mo in
// the first locale folder that has it, else the same for the code's first
// two letters; empty when there is none. The empty code means the system's
// language.
QString CatalogueFileFor(const QString &code);

// Makes later translations use the catalogue of the code (unchanged; empty
// for the system's language), and Qt's own texts follow the same language.
// A code without a catalogue shows the Czech source texts.
void SwitchLanguage(const QString &code);
