// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The question every add of files asks, in Czech, with the form of "soubor"
// that its count takes.
inline QString AddQuestion(int files)
{
    const char *form = files == 1 ? "soubor" : files >= 2 && files <= 4 ? "soubory" : "souborů";
    return QStringLiteral("Chcete přidat %1 %2 do fronty?").arg(files).arg(QString::fromUtf8(form));
}
