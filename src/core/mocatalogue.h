// SPDX-License-Identifier: GPL-3.0-or-later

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
// is found by its singular id and gives its first form; lookupPlural picks
// the form for a count by the rule of the catalogue's header.
//
// Read-only once loaded: any thread may look up texts.
class MoCatalogue
{
public:
    static std::optional<MoCatalogue> parse(const QByteArray &data);
    static std::optional<MoCatalogue> load(const QString &path);

    // The translation, or a null string when the catalogue has none.
    QString lookup(const QByteArray &messageId) const;
    // The form of a plural entry (found by its singular id) for the count;
    // a null string when the catalogue has no such entry or that form is empty.
    QString lookupPlural(const QByteArray &messageId, uint64_t count) const;
    int size() const noexcept { return int(entries.size()); }

private:
    QHash<QByteArray, QString> entries;
    QHash<QByteArray, QStringList> plurals;
    PluralRule rule;
};
