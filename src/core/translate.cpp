#include "core/translate.h"

#include "core/pluralrule.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>

namespace TranslateDetail {

QString lookup(const char *czechSource)
{
    // One text domain for the whole program, the context the program's
    // translator answers for.
    return QCoreApplication::translate("default", czechSource);
}

QString lookupPlural(const char *one, const char *few, const char *many, uint64_t count)
{
    // Qt passes the count on as an int; counts beyond it take the form of
    // the largest one.
    const int n = int(std::min<uint64_t>(count, INT_MAX));
    const QString translated = QCoreApplication::translate("default", one, nullptr, n);
    const QString source = QString::fromUtf8(one);
    if (translated != source)
        return translated;
    // No catalogue answered: the Czech forms.
    static const PluralRule czech = PluralRule::czech();
    const char *forms[] = {one, few, many};
    return QString::fromUtf8(forms[czech.form(count)]);
}

} // namespace TranslateDetail
