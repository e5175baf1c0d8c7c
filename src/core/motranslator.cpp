#include "core/motranslator.h"

TMoTranslator::TMoTranslator(TMoCatalogue c, QObject *parent) : QTranslator(parent), catalogue(std::move(c)) {}

QString TMoTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    return sourceText ? catalogue.lookup(QByteArray(sourceText)) : QString();
}

bool TMoTranslator::isEmpty() const
{
    return catalogue.size() == 0;
}
