// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/storedtext.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

// Bytes 0x80 to 0xFF of Windows-1250; below 0x80 it is ASCII.
constexpr char16_t HighHalf[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164,
    0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0161, 0x203A,
    0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9,
    0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139,
    0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1,
    0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD,
    0x0163, 0x02D9,
};

// The byte of a character in Windows-1250, or -1 when it has none.
int windows1250Byte(char16_t c)
{
    if (c < 0x80)
        return c;
    // The table has 128 entries; a lookup by search is cheap enough for the
    // rare lines written back in this encoding.
    for (int i = 0; i < 128; ++i)
        if (HighHalf[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

QString Windows1250ToText(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b < 0x80 ? char16_t(b) : HighHalf[b - 0x80]);
    }
    return text;
}

namespace {

bool isAscii(QByteArrayView bytes) noexcept
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

CompactText DecodeStoredCompactText(QByteArrayView bytes, TextEncoding *encoding)
{
    if (isAscii(bytes)) {
        if (encoding)
            *encoding = TextEncoding::Utf8;
        return CompactText(QLatin1StringView(bytes.data(), bytes.size()));
    }
    return CompactText(DecodeStoredText(bytes, encoding));
}

QString DecodeStoredText(QByteArrayView bytes, TextEncoding *encoding)
{
    // Most lines are ASCII, which reads the same either way.
    if (isAscii(bytes)) {
        if (encoding)
            *encoding = TextEncoding::Utf8;
        return QString::fromLatin1(bytes.data(), bytes.size());
    }
    // Stateless: a sequence cut short at the end is an error, not kept back
    // for more bytes to come.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    const bool valid = !utf8.hasError();
    if (encoding)
        *encoding = valid ? TextEncoding::Utf8 : TextEncoding::Windows1250;
    return valid ? text : Windows1250ToText(bytes);
}

void AppendStoredText(QByteArray &out, QStringView text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Windows1250) {
        QByteArray legacy(text.size(), Qt::Uninitialized);
        bool fits = true;
        for (qsizetype i = 0; i < text.size() && fits; ++i) {
            const int byte = windows1250Byte(text[i].unicode());
            fits = byte >= 0;
            legacy[i] = char(byte);
        }
        // Bytes that happen to be valid UTF-8 would read back as other text
        // (a line that lost the bytes that made it Windows-1250).
        if (fits) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString asUtf8 = utf8.decode(legacy);
            if (utf8.hasError()) {
                out += legacy;
                return;
            }
        }
    }
    // Encoded straight into the end of the output: UTF-8 takes at most three
    // bytes for each UTF-16 unit.
    const qsizetype start = out.size();
    out.resize(start + text.size() * 3);
    QStringEncoder encoder(QStringEncoder::Utf8);
    char *end = encoder.appendToBuffer(out.data() + start, text);
    out.resize(end - out.constData());
}
