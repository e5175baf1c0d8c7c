// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/handover.h"
#include "core/definitions.h"
#include "core/historyplace.h"
#include "core/filepath.h"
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

void appendBytes(QByteArray &out, const QByteArray &bytes)
{
    appendWord(out, uint32_t(bytes.size()));
    out += bytes;
}

void appendText(QByteArray &out, const QString &text)
{
    appendBytes(out, text.toUtf8());
}

// A path goes as its bytes, also one that is not UTF-8 (core/filepath.h).
void appendPath(QByteArray &out, const QString &path)
{
    appendBytes(out, PathBytes(path));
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

// The texts of a payload, each a length and its bytes; nothing when one is
// cut short or holds a NUL, which no path, address or result can, or when
// one that is not a path is not valid UTF-8. isPath(i) says whether the
// text at that place is a path, which is kept as its bytes.
template <typename IsPath> std::optional<QStringList> decodeTexts(const QByteArray &payload, IsPath isPath)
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
        const QByteArrayView bytes(payload.constData() + at, qsizetype(length));
        at += qsizetype(length);
        if (bytes.contains('\0'))
            return std::nullopt;
        if (isPath(texts.size())) {
            texts.append(PathFromBytes(bytes));
            continue;
        }
        QString text = Utf8ToText(bytes);
        if (text.toUtf8() != bytes)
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
    appendPath(payload, handOver.WorkingFolder);
    for (const QString &argument : handOver.Arguments)
        appendPath(payload, argument);
    return frame(Kind::CommandLine, payload);
}

QByteArray HandOverFrame::EncodeHistoryRows(const std::vector<THistoryRow> &rows)
{
    QByteArray payload;
    for (const THistoryRow &row : rows) {
        appendText(payload, row.Time.toString());
        appendPath(payload, row.File.toString());
        appendText(payload, row.Url.toString());
        appendText(payload, row.Result);
    }
    return frame(Kind::HistoryRows, payload);
}

QByteArray HandOverFrame::EncodeStoredHistoryRows(const std::vector<PlacedHistoryRow> &rows)
{
    QByteArray payload;
    for (const auto &[row, place] : rows) {
        for (const uint64_t number : {place.Device, place.Inode, uint64_t(place.Offset)})
            appendText(payload, QString::number(number));
        appendText(payload, row.Time.toString());
        appendPath(payload, row.File.toString());
        appendText(payload, row.Url.toString());
        appendText(payload, row.Result);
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
    // The token, then the folder and the arguments, which are paths.
    std::optional<QStringList> texts = decodeTexts(payload, [](qsizetype i) { return i >= 1; });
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
    // Time, path, address and result.
    const std::optional<QStringList> texts = decodeTexts(payload, [](qsizetype i) { return i % 4 == 1; });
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
    const std::optional<QStringList> texts = decodeTexts(payload, [](qsizetype i) { return i % 7 == 4; });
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
