#include "storage/textlines.h"

#include <QFile>

std::optional<QByteArray> ReadStoredText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray text;
    char chunk[65536];
    qint64 got;
    while ((got = file.read(chunk, sizeof chunk)) > 0)
        text.append(chunk, got);
    if (got < 0)
        text.truncate(text.lastIndexOf('\n') + 1); // a line cut short by the failure is not a line
    return text;
}

std::vector<QString> SplitStoredLines(const QByteArray &text)
{
    std::vector<QString> lines;
    qsizetype start = 0;
    // A mark at the start of the file that some editors write is no part of
    // the first line.
    if (text.startsWith("\xEF\xBB\xBF"))
        start = 3;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = text.indexOf('\n', start);
        const qsizetype next = end < 0 ? size : end + 1;
        if (end < 0)
            end = size;
        else if (end > start && text.at(end - 1) == '\r')
            --end;
        lines.push_back(QString::fromUtf8(text.constData() + start, end - start));
        start = next;
    }
    return lines;
}

void AppendStoredLine(QByteArray &out, const QString &line)
{
    out += line.toUtf8();
    out += "\r\n";
}
