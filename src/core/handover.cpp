#include "core/handover.h"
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

} // namespace

QByteArray HandOverFrame::Encode(const HandOverRequest &handOver)
{
    QByteArray payload;
    appendText(payload, handOver.ActivationToken);
    for (const QString &argument : handOver.Arguments)
        appendText(payload, argument);
    QByteArray frame(Magic, 4);
    appendWord(frame, uint32_t(payload.size()));
    return frame + payload;
}

std::optional<int> HandOverFrame::PayloadLength(const QByteArray &header)
{
    if (header.size() < HeaderSize || std::memcmp(header.constData(), Magic, 4) != 0)
        return std::nullopt;
    const auto length = qFromLittleEndian<uint32_t>(header.constData() + 4);
    if (length < 4 || length > uint32_t(MaxPayload))
        return std::nullopt;
    return int(length);
}

std::optional<HandOverRequest> HandOverFrame::DecodePayload(const QByteArray &payload)
{
    HandOverRequest result;
    qsizetype at = 0;
    bool first = true;
    while (at < payload.size()) {
        if (payload.size() - at < 4)
            return std::nullopt;
        const auto length = qFromLittleEndian<uint32_t>(payload.constData() + at);
        at += 4;
        if (length > uint64_t(payload.size() - at))
            return std::nullopt;
        const QByteArray utf8 = payload.mid(at, qsizetype(length));
        at += qsizetype(length);
        // Texts must be valid UTF-8 without NUL: a path can hold neither.
        QString text = Utf8ToText(utf8);
        if (utf8.contains('\0') || text.toUtf8() != utf8)
            return std::nullopt;
        if (first)
            result.ActivationToken = std::move(text);
        else
            result.Arguments.append(std::move(text));
        first = false;
    }
    if (first)
        return std::nullopt; // not even the token
    return result;
}
