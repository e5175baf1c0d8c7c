// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/motranslator.h"

#include <cstring>

MoTranslator::MoTranslator(MoCatalogue c, QObject *parent) : QTranslator(parent), catalogue(std::move(c)) {}

QString MoTranslator::translate(const char *context, const char *sourceText, const char *, int n) const
{
    if (!sourceText)
        return {};
    if (!context || std::strcmp(context, "default") == 0)
        // A count asks for the form of a plural entry (TrPlural).
        return n >= 0 ? catalogue.lookupPlural(QByteArray(sourceText), uint64_t(n))
                      : catalogue.lookup(QByteArray(sourceText));
    // Another context is an entry with that msgctxt: Qt's own texts that
    // Qt's catalogue of the language lacks can be supplied this way.
    return catalogue.lookup(QByteArray(context) + '\x04' + sourceText);
}

bool MoTranslator::isEmpty() const
{
    return catalogue.size() == 0;
}
