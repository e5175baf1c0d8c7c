#include "core/translate.h"

#include <QCoreApplication>

namespace TranslateDetail {

QString lookup(const char *czechSource)
{
    // One text domain for the whole program, the context the program's
    // translator answers for.
    return QCoreApplication::translate("default", czechSource);
}

} // namespace TranslateDetail
