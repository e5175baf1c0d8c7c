// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/serviceanswers.h"
#include "core/texttrim.h"
#include "core/utf8.h"

#include <algorithm>

std::optional<QString> ReadLoginAnswer(const QByteArray &body)
{
    if (body == "ERROR")
        return std::nullopt;
    return Utf8ToText(body);
}

ResultAnswer ReadResultAnswer(const QByteArray &page)
{
    // A byte-order mark that some servers put before the text is no part of it.
    QByteArrayView text(page);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    ResultAnswer answer;
    answer.text = TrimmedOfControls(Utf8ToText(text)).toString();
    answer.ok = answer.text.startsWith(QLatin1String("OK"));
    if (answer.ok) {
        answer.address = answer.text.mid(4);
    } else {
        const std::optional<QString> words = ServiceWords(text);
        answer.readable = words.has_value();
        answer.reason = words.value_or(QString());
    }
    return answer;
}

std::optional<QString> ServiceWords(QByteArrayView answer)
{
    const QString text = Utf8ToText(answer);
    // Not UTF-8: the decoder put a replacement character where it could not read.
    if (text.toUtf8() != answer)
        return std::nullopt;
    QString words;
    bool blank = false;
    bool cut = false;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'\n' || code == u'\r' || code == u'\t' || code == u' ') {
            blank = !words.isEmpty();
            continue;
        }
        // Other control characters stay: wherever the reason is shown or
        // logged they are written out (VisibleControls).
        if (code == 0)
            return std::nullopt;
        // Read on after a cut: a NUL further on still makes it no text.
        if (cut || words.size() + (blank ? 2 : 1) > MaxServiceWords) {
            cut = true;
            continue;
        }
        if (blank)
            words += QLatin1Char(' ');
        blank = false;
        words += c;
    }
    if (cut) {
        if (words.back().isHighSurrogate())
            words.chop(1);
        words += QChar(0x2026);
    }
    return words;
}
