#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// A GNU gettext message catalogue (.mo), read whole and checked: a file that
// is truncated, points outside itself or is otherwise malformed is rejected
// as a whole. Message ids are looked up by their exact bytes; a plural entry
// is found by its singular id and gives its first form.
class MoCatalogue
{
public:
    static std::optional<MoCatalogue> parse(const QByteArray &data);
    static std::optional<MoCatalogue> load(const QString &path);

    // The translation, or a null string when the catalogue has none.
    QString lookup(const QByteArray &messageId) const;
    int size() const noexcept { return int(entries.size()); }

private:
    QHash<QByteArray, QString> entries;
};
