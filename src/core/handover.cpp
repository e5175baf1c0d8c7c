// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/handover.h"
#include "core/definitions.h"
#include "core/historyplace.h"
#include "core/utf8.h"

#include <QtEndian>

#include <cstring>

namespace {

void appendWord(QByteArray &out, uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    appendWord(out, uint32_t(utf8.size()));
    out += utf8;
}

QByteArray frame(HandOverFrame::Kind kind, const QByteArray &payload)
{
    QByteArray frame(HandOverFrame::Magic, 4);
    appendWord(frame, uint32_t(kind));
    appendWord(frame, uint32_t(payload.size()));
    return frame + payload;
}

// The least payload of a kind: a command line's token and folder, one row's
// four cells, each at least its length.
uint32_t leastPayload(uint32_t kind)
{
    switch (HandOverFrame::Kind(kind)) {
    case HandOverFrame::Kind::CommandLine:
        return 2 * 4;
    case HandOverFrame::Kind::HistoryRows:
        return 4 * 4;
    case HandOverFrame::Kind::StoredHistoryRows:
        return 7 * 4;
    }
    return 0;
}

// The texts of a payload, each a length and UTF-8 bytes; nothing when one is
// cut short, not valid UTF-8 or holds a NUL, which no path, address or
// result can.
std::optional<QStringList> decodeTexts(const QByteArray &payload)
{
    QStringList texts;
    qsizetype at = 0;
    while (at < payload.size()) {
        if (payload.size() - at < 4)
            return std::nullopt;
        const auto length = qFromLittleEndian<uint32_t>(payload.constData() + at);
        at += 4;
        if (length > uint64_t(payload.size() - at))
            return std::nullopt;
        const QByteArrayView utf8(payload.constData() + at, qsizetype(length));
        at += qsizetype(length);
        QString text = Utf8ToText(utf8);
        if (utf8.contains('\0') || text.toUtf8() != utf8)
            return std::nullopt;
        texts.append(std::move(text));
    }
    return texts;
}

} // namespace

QByteArray HandOverFrame::Encode(const HandOverRequest &handOver)
{
    QByteArray payload;
    appendText(payload, handOver.ActivationToken);
    appendText(payload, handOver.WorkingFolder);
    for (const QString &argument : handOver.Arguments)
        appendText(payload, argument);
    return frame(Kind::CommandLine, payload);
}

QByteArray HandOverFrame::EncodeHistoryRows(const std::vector<THistoryRow> &rows)
{
    QByteArray payload;
    for (const THistoryRow &row : rows)
        for (const QString &cell : {row.Time.toString(), row.File.toString(), row.Url.toString(), row.Result})
            appendText(payload, cell);
    return frame(Kind::HistoryRows, payload);
}

QByteArray HandOverFrame::EncodeStoredHistoryRows(const std::vector<PlacedHistoryRow> &rows)
{
    QByteArray payload;
    for (const auto &[row, place] : rows) {
        for (const uint64_t number : {place.Device, place.Inode, uint64_t(place.Offset)})
            appendText(payload, QString::number(number));
        for (const QString &cell : {row.Time.toString(), row.File.toString(), row.Url.toString(), row.Result})
            appendText(payload, cell);
    }
    return frame(Kind::StoredHistoryRows, payload);
}

std::optional<HandOverFrame::Header> HandOverFrame::ReadHeader(const QByteArray &header)
{
    if (header.size() < HeaderSize || std::memcmp(header.constData(), Magic, 4) != 0)
        return std::nullopt;
    const auto kind = qFromLittleEndian<uint32_t>(header.constData() + 4);
    const auto length = qFromLittleEndian<uint32_t>(header.constData() + 8);
    const uint32_t least = leastPayload(kind);
    if (least == 0 || length < least || length > uint32_t(MaxPayload))
        return std::nullopt;
    return Header{Kind(kind), int(length)};
}

std::optional<HandOverRequest> HandOverFrame::DecodeCommandLine(const QByteArray &payload)
{
    std::optional<QStringList> texts = decodeTexts(payload);
    if (!texts || texts->size() < 2)
        return std::nullopt; // not even the token and the folder
    HandOverRequest result;
    result.ActivationToken = texts->takeFirst();
    result.WorkingFolder = texts->takeFirst();
    result.Arguments = std::move(*texts);
    return result;
}

std::optional<std::vector<THistoryRow>> HandOverFrame::DecodeHistoryRows(const QByteArray &payload)
{
    const std::optional<QStringList> texts = decodeTexts(payload);
    if (!texts || texts->isEmpty() || texts->size() % 4 != 0)
        return std::nullopt;
    std::vector<THistoryRow> rows;
    rows.reserve(size_t(texts->size() / 4));
    for (qsizetype i = 0; i < texts->size(); i += 4)
        rows.push_back(HistoryRowOf(texts->at(i), texts->at(i + 1), texts->at(i + 2), texts->at(i + 3)));
    return rows;
}

std::optional<std::vector<PlacedHistoryRow>> HandOverFrame::DecodeStoredHistoryRows(const QByteArray &payload)
{
    const std::optional<QStringList> texts = decodeTexts(payload);
    if (!texts || texts->isEmpty() || texts->size() % 7 != 0)
        return std::nullopt;
    std::vector<PlacedHistoryRow> rows;
    rows.reserve(size_t(texts->size() / 7));
    for (qsizetype i = 0; i < texts->size(); i += 7) {
        bool device = false;
        bool inode = false;
        bool offset = false;
        const HistoryFilePlace place{texts->at(i).toULongLong(&device), texts->at(i + 1).toULongLong(&inode),
                                     texts->at(i + 2).toLongLong(&offset)};
        // Written as QString::number writes them, nothing else.
        if (!device || !inode || !offset || place.Inode == 0 || place.Offset < 0
            || texts->at(i) != QString::number(place.Device) || texts->at(i + 1) != QString::number(place.Inode)
            || texts->at(i + 2) != QString::number(place.Offset))
            return std::nullopt;
        rows.push_back({HistoryRowOf(texts->at(i + 3), texts->at(i + 4), texts->at(i + 5), texts->at(i + 6)), place});
    }
    return rows;
}
