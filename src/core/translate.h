#pragma once

#include <QString>

// Every text the user sees is a Czech source text passed through here: it
// returns the text in the current interface language (the source text itself
// where the catalogue has no entry). Texts with placeholders are translated
// first and filled in afterwards with Format.
QString Tr(const char *czechSource);
