#pragma once

#include "core/pluralrule.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// A GNU gettext message catalogue (.mo), read whole and checked: a file that
// is truncated, points outside itself or is otherwise malformed is rejected
// as a whole. Message ids are looked up by their exact bytes; a plural entry
// is found by its singular id, and gives its first form to a plain lookup
// and the form the header's Plural-Forms rule picks to a counted one.
class MoCatalogue
{
public:
    static std::optional<MoCatalogue> parse(const QByteArray &data);
    static std::optional<MoCatalogue> load(const QString &path);

    // The translation, or a null string when the catalogue has none.
    QString lookup(const QByteArray &messageId) const;
    // The form for the count of the plural entry with that singular id, or
    // a null string when the catalogue has none or that form is empty.
    QString lookupPlural(const QByteArray &singularId, uint64_t count) const;
    int size() const noexcept { return int(entries.size()); }
    const PluralRule &pluralRule() const noexcept { return rule; }

private:
    QHash<QByteArray, QString> entries;
    QHash<QByteArray, QStringList> plurals;
    PluralRule rule;
};
