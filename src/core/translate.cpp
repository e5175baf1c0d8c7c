// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/translate.h"

#include <QCoreApplication>

namespace TranslateDetail {

QString lookup(const char *czechSource)
{
    // One text domain for the whole program, the context the program's
    // translator answers for.
    return QCoreApplication::translate("default", czechSource);
}

QString lookupPlural(const char *one, const char *few, const char *many, int count)
{
    const int n = count < 0 ? 0 : count;
    const QString translated = QCoreApplication::translate("default", one, nullptr, n);
    // The source text itself comes back when no catalogue has the entry:
    // then the Czech forms, by Czech's rule.
    if (translated != QString::fromUtf8(one))
        return translated;
    if (n == 1)
        return QString::fromUtf8(one);
    return QString::fromUtf8(n >= 2 && n <= 4 ? few : many);
}

} // namespace TranslateDetail
