#include "core/translate.h"

#include <QCoreApplication>

QString Tr(const char *czechSource)
{
    // One text domain for the whole program; the installed translator ignores
    // the context and looks the source text up by itself.
    return QCoreApplication::translate("default", czechSource);
}
