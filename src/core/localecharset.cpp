// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/localecharset.h"

#include <QList>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <utility>

namespace {

bool isUtf8(QByteArrayView charset)
{
    QByteArray name = charset.toByteArray().toUpper();
    name.replace("-", "");
    return name == "UTF8";
}

// The name of the user's locale for the character set, as setlocale(3)
// takes it from the environment.
QByteArray localeName()
{
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char *value = std::getenv(variable); value && *value)
            return value;
    return "C";
}

QByteArray findLocaleCharset()
{
    if (const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", locale_t(nullptr))) {
        QByteArray charset = ::nl_langinfo_l(CODESET, locale);
        ::freelocale(locale);
        if (!charset.isEmpty())
            return charset;
    }
    // A locale that is named but not installed: the set its name gives. A
    // terminal set up for it shows that set, whatever the C library lacks.
    const QByteArray name = localeName();
    if (name == "C" || name == "POSIX")
        return "ANSI_X3.4-1968";
    const qsizetype dot = name.indexOf('.');
    if (dot < 0)
        return "UTF-8";
    const QByteArray charset = name.mid(dot + 1);
    const qsizetype at = charset.indexOf('@');
    return at < 0 ? charset : charset.left(at);
}

// How a character the set lacks is written: without its accents, or in
// ASCII for the punctuation the program's texts use; empty when neither.
QByteArray plainForm(char32_t c)
{
    switch (c) {
    case 0x201E: // „
    case 0x201C: // “
    case 0x201D: // ”
    case 0x00AB: // «
    case 0x00BB: // »
        return "\"";
    case 0x201A: // ‚
    case 0x2018: // ‘
    case 0x2019: // ’
        return "'";
    case 0x2013: // –
    case 0x2014: // —
    case 0x2212: // −
        return "-";
    case 0x2026: // …
        return "...";
    case 0x00A0: // no-break space
    case 0x202F: // narrow no-break space
        return " ";
    case 0x00D7: // ×
        return "x";
    default:
        break;
    }
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
    QByteArray plain;
    for (QChar part : decomposed) {
        if (part.category() == QChar::Mark_NonSpacing)
            continue;
        if (part.unicode() >= 0x80)
            return {};
        plain += char(part.unicode());
    }
    return plain;
}

// The length of the UTF-8 sequence that begins with the byte.
size_t sequenceLength(unsigned char lead) noexcept
{
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

class Converter
{
public:
    Converter(const char *to, const char *from) : cd(::iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            ::iconv_close(cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool ok() const noexcept { return cd != iconv_t(-1); }

    // Converts all of the input; at a sequence it cannot convert, calls
    // skip(input left, output), which appends what stands for it and says
    // how many input bytes it stood for.
    template <typename Skip> QByteArray convert(QByteArrayView input, Skip skip)
    {
        QByteArray out;
        out.resize(input.size() * 2 + 16);
        char *in = const_cast<char *>(input.data());
        size_t inLeft = size_t(input.size());
        size_t written = 0;
        while (inLeft > 0) {
            char *at = out.data() + written;
            size_t outLeft = size_t(out.size()) - written;
            const size_t result = ::iconv(cd, &in, &inLeft, &at, &outLeft);
            const int error = errno;
            written = size_t(at - out.data());
            if (result != size_t(-1))
                break;
            if (error == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ, or EINVAL for a sequence cut short at the end.
            out.truncate(qsizetype(written));
            const size_t taken = std::min(inLeft, skip(QByteArrayView(in, qsizetype(inLeft)), out));
            in += taken;
            inLeft -= taken;
            written = size_t(out.size());
            out.resize(out.size() + qsizetype(inLeft) * 2 + 16);
        }
        out.truncate(qsizetype(written));
        return out;
    }

private:
    iconv_t cd;
};

} // namespace

const QByteArray &LocaleCharset()
{
    static const QByteArray charset = findLocaleCharset();
    return charset;
}

QByteArray InLocaleCharset(QStringView text)
{
    const QByteArray &charset = LocaleCharset();
    const QByteArray utf8 = text.toUtf8();
    if (isUtf8(charset))
        return utf8;
    Converter converter(charset.constData(), "UTF-8");
    if (!converter.ok())
        return utf8;
    return converter.convert(utf8, [](QByteArrayView left, QByteArray &out) -> size_t {
        const size_t length = std::min(size_t(left.size()), sequenceLength(uchar(left[0])));
        const QString character = QString::fromUtf8(left.first(qsizetype(length)));
        const QList<uint> codes = character.toUcs4();
        const QByteArray plain = codes.size() == 1 ? plainForm(char32_t(codes[0])) : QByteArray();
        out += plain.isEmpty() ? QByteArray("?") : plain;
        return length;
    });
}

QString FromCharset(QByteArrayView bytes, const char *charset)
{
    if (isUtf8(charset))
        return QString::fromUtf8(bytes);
    Converter converter("UTF-8", charset);
    if (!converter.ok())
        return QString::fromUtf8(bytes);
    return QString::fromUtf8(converter.convert(bytes, [](QByteArrayView, QByteArray &out) -> size_t {
        out += "\xEF\xBF\xBD";
        return 1;
    }));
}
