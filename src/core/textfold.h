// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAnyStringView>
#include <QString>
#include <QStringView>

// Any thread: the table of folded characters holds atomic entries.

// Texts compared the way a person searching them expects: without regard to
// letter case or accents, so that "prilis" finds "Příliš". Folding takes a
// letter to its lower-case base letter (decomposed, its marks dropped, case
// folded); it is looked up per character in a table filled as characters
// are first met, so folding a path costs little more than copying it.

// The folded text.
QString FoldText(QAnyStringView text);

// Folds the text into the buffer (its old content replaced), reusing the
// buffer's memory: a loop over many rows allocates nothing after the first.
void FoldTextInto(QAnyStringView text, QString &buffer);

// Whether the folded needle occurs in the text, folded with the buffer.
bool ContainsFolded(QAnyStringView text, QStringView foldedNeedle, QString &buffer);

// Natural order of two texts: folded letters by their value and runs of
// digits by the number they make ("foto9" before "foto10"), leading zeros
// aside. Texts that differ only in case, accents or leading zeros follow
// their exact characters. Negative, zero or positive, like a comparison.
int NaturalCompare(QAnyStringView a, QAnyStringView b);
// The same for texts folded already, with their exact forms for the ties.
int NaturalCompareFolded(QStringView foldedA, QStringView foldedB, QAnyStringView a, QAnyStringView b);
