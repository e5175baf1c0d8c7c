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
    appendText(payload, handOver.WorkingFolder);
    for (const QString &argument : handOver.Arguments)
        appendText(payload, argument);
    QByteArray frame(Magic, 4);
    appendWord(frame, uint32_t(Kind::CommandLine));
    appendWord(frame, uint32_t(payload.size()));
    return frame + payload;
}

std::optional<HandOverFrame::Header> HandOverFrame::ReadHeader(const QByteArray &header)
{
    if (header.size() < HeaderSize || std::memcmp(header.constData(), Magic, 4) != 0)
        return std::nullopt;
    const auto kind = qFromLittleEndian<uint32_t>(header.constData() + 4);
    const auto length = qFromLittleEndian<uint32_t>(header.constData() + 8);
    // A command line holds at least the token's and the folder's lengths.
    if (kind != uint32_t(Kind::CommandLine) || length < 8 || length > uint32_t(MaxPayload))
        return std::nullopt;
    return Header{Kind(kind), int(length)};
}

std::optional<HandOverRequest> HandOverFrame::DecodeCommandLine(const QByteArray &payload)
{
    HandOverRequest result;
    qsizetype at = 0;
    int field = 0;
    while (at < payload.size()) {
        if (payload.size() - at < 4)
            return std::nullopt;
        const auto length = qFromLittleEndian<uint32_t>(payload.constData() + at);
        at += 4;
        if (length > uint64_t(payload.size() - at))
            return std::nullopt;
        const QByteArrayView utf8(payload.constData() + at, qsizetype(length));
        at += qsizetype(length);
        // Texts must be valid UTF-8 without NUL: a path can hold neither.
        QString text = Utf8ToText(utf8);
        if (utf8.contains('\0') || text.toUtf8() != utf8)
            return std::nullopt;
        if (field == 0)
            result.ActivationToken = std::move(text);
        else if (field == 1)
            result.WorkingFolder = std::move(text);
        else
            result.Arguments.append(std::move(text));
        ++field;
    }
    if (field < 2)
        return std::nullopt; // not even the token and the folder
    return result;
}
