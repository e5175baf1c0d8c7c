// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/mocatalogue.h"
#include "core/utf8.h"

#include <QFile>

#include <cstdint>

namespace {

// Turns the bytes of a .mo file into hash tables of texts. The magic number gives the byte order;
// then the header and the bounds of both tables are checked, and the tables are walked in step,
// entry i of one holding the id and entry i of the other its text. One bad descriptor gives up the
// whole catalogue, so a lookup works on complete data. The entry with the empty id is not a text:
// it supplies the plural rule that picks among the stored forms.
constexpr uint32_t MagicLittle = 0x950412de;
constexpr uint32_t MagicBig = 0xde120495;
constexpr qsizetype HeaderSize = 28;
// Far above any real catalogue; a larger file is not one of ours.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

// Keeps a reference to the bytes, not a copy, so the array must outlive the reader.
class Reader
{
public:
    Reader(const QByteArray &data, bool bigEndian) : data(data), bigEndian(bigEndian) {}

    std::optional<uint32_t> word(uint64_t offset) const
    {
        // The sum is made in 64 bits: in 32 bits an offset of 0xFFFFFFFE plus 4 would wrap to 2
        // and pass the check.
        if (offset + 4 > uint64_t(data.size()))
            return std::nullopt;
        const auto *p = reinterpret_cast<const unsigned char *>(data.constData()) + offset;
        return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                         : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }

    // The string described by the (length, offset) pair at the given place.
    std::optional<QByteArray> string(uint64_t descriptor) const
    {
        const auto length = word(descriptor);
        const auto offset = word(descriptor + 4);
        if (!length || !offset)
            return std::nullopt;
        const uint64_t end = uint64_t(*offset) + *length;
        if (*offset < HeaderSize || end > uint64_t(data.size()))
            return std::nullopt;
        return data.mid(qsizetype(*offset), qsizetype(*length));
    }

private:
    const QByteArray &data;
    bool bigEndian;
};

} // namespace

std::optional<MoCatalogue> MoCatalogue::parse(const QByteArray &data)
{
    if (data.size() < HeaderSize || data.size() > MaxFileSize)
        return std::nullopt;
    // Read as little-endian whatever the file's order: a big-endian file then shows the same four
    // bytes reversed, which is MagicBig.
    const auto magic = Reader(data, false).word(0);
    if (magic != MagicLittle && magic != MagicBig)
        return std::nullopt;
    const Reader reader(data, magic == MagicBig);

    // The size check above guarantees all 28 header bytes, so these words are there and need no
    // test.
    const uint32_t revision = *reader.word(4);
    const uint32_t count = *reader.word(8);
    const uint32_t originals = *reader.word(12);
    const uint32_t translations = *reader.word(16);
    // Only major revisions 0 and 1 exist; both share this layout.
    if ((revision >> 16) > 1)
        return std::nullopt;
    // Both tables lie inside the file, after the header; a count that does
    // not fit the file is rejected before anything is reserved for it.
    const uint64_t tableBytes = uint64_t(count) * 8;
    for (uint64_t table : {uint64_t(originals), uint64_t(translations)})
        if (table < HeaderSize || table + tableBytes > uint64_t(data.size()))
            return std::nullopt;
    const uint64_t lowTable = std::min(originals, translations), highTable = std::max(originals, translations);
    // The tables may touch: with 3 entries of 8 bytes and tables at 28 and 52, 28 + 24 is 52 and
    // passes, while a second table at 51 is refused.
    if (count > 0 && lowTable + tableBytes > highTable)
        return std::nullopt; // the two tables overlap

    MoCatalogue catalogue;
    catalogue.entries.reserve(qsizetype(count));
    for (uint32_t i = 0; i < count; ++i) {
        auto id = reader.string(uint64_t(originals) + uint64_t(i) * 8);
        auto text = reader.string(uint64_t(translations) + uint64_t(i) * 8);
        if (!id || !text)
            return std::nullopt;
        if (id->isEmpty()) {
            // The header entry; without a usable plural rule, English's.
            if (const auto rule = PluralRule::fromHeader(*text))
                catalogue.rule = *rule;
            continue;
        }
        // Plural forms: "singular\0plural" and "form0\0form1...".
        const qsizetype idEnd = id->indexOf('\0');
        if (idEnd >= 0) {
            id->truncate(idEnd);
            QStringList forms;
            for (const QByteArray &form : text->split('\0'))
                forms.append(Utf8ToText(form));
            catalogue.plurals.insert(*id, forms);
        }
        const qsizetype textEnd = text->indexOf('\0');
        if (textEnd >= 0)
            text->truncate(textEnd);
        catalogue.entries.insert(*id, Utf8ToText(*text));
    }
    return catalogue;
}

std::optional<MoCatalogue> MoCatalogue::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return std::nullopt;
    return parse(file.readAll());
}

QString MoCatalogue::lookup(const QByteArray &messageId) const
{
    const auto it = entries.constFind(messageId);
    // An empty translation marks an untranslated text, so it is answered like a missing one.
    return it == entries.constEnd() || it->isEmpty() ? QString() : *it;
}

QString MoCatalogue::lookupPlural(const QByteArray &messageId, uint64_t count) const
{
    const auto it = plurals.constFind(messageId);
    if (it == plurals.constEnd())
        return {};
    const qsizetype form = qsizetype(rule.formFor(count));
    // The rule's number of forms comes from the header, and an entry may hold fewer, so the index
    // is checked against this entry's own list.
    return form < it->size() && !it->at(form).isEmpty() ? it->at(form) : QString();
}
