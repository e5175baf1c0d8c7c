// SPDX-License-Identifier: GPL-3.0-or-later

#include "checks/updateinfo.h"

#include "core/storedtext.h"

#include <QStringDecoder>

// Turns the downloaded bytes into text, the text into lines, and the lines into what the news box
// shows.
QString UpdateInfo::Decode(const QByteArray &body)
{
    // Stateless makes a character cut off at the end of the body count as an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion happens on assignment to a QString, so hasError has an answer only after this
    // line.
    QString text = utf8(body);
    if (!utf8.hasError())
        return text;
    return Windows1250ToText(body);
}

QStringList UpdateInfo::SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines << text.mid(start, i - start);
            // CR LF is one line end: skipping the LF keeps it from adding an empty line.
            if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QString UpdateInfo::NewsText(const QStringList &lines)
{
    QStringList paragraphs;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        paragraphs << lines[i];
        // Lines "1.2", "A", "B" become "A", "", "B", joined as A, an empty line, B.
        if (i + 1 < lines.size())
            paragraphs << QString();
    }
    return paragraphs.join(QLatin1Char('\n'));
}
