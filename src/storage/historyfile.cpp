#include "storage/historyfile.h"

#include "core/definitions.h"
#include "core/historymodel.h"
#include "storage/atomicfile.h"
#include "storage/textlines.h"

namespace {

constexpr QChar Quote = QLatin1Char('"');
constexpr QChar Comma = QLatin1Char(',');

bool isBlank(QChar c) noexcept
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// A cell as it stands in the line: quotes doubled, and a line break, which
// would end the line, written as a space.
QString quotedCell(const QString &cell)
{
    QString text = cell;
    text.replace(Quote, QStringLiteral("\"\""));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QChar(0), QLatin1Char(' '));
    return Quote + text + Quote;
}

} // namespace

QStringList SplitHistoryFields(QStringView line)
{
    QStringList fields;
    qsizetype end = line.indexOf(QChar(0));
    if (end < 0)
        end = line.size();
    qsizetype at = 0;
    auto skipBlanks = [&] {
        while (at < end && isBlank(line[at]))
            ++at;
    };

    skipBlanks();
    while (at < end) {
        if (line[at] == Quote) {
            QString field;
            ++at;
            while (at < end) {
                const qsizetype close = line.indexOf(Quote, at);
                if (close < 0 || close >= end) {
                    field += line.mid(at, end - at); // no closing quote: the rest of the line
                    at = end;
                    break;
                }
                field += line.mid(at, close - at);
                at = close + 1;
                if (at < end && line[at] == Quote) {
                    field += Quote; // a doubled quote stands for one
                    ++at;
                    continue;
                }
                break;
            }
            fields.append(field);
        } else {
            const qsizetype start = at;
            while (at < end && line[at].unicode() > 32 && line[at] != Comma)
                ++at;
            fields.append(line.mid(start, at - start).toString());
        }
        skipBlanks();
        if (at < end && line[at] == Comma) {
            if (at + 1 == end)
                fields.append(QString());
            ++at;
            skipBlanks();
        }
    }
    return fields;
}

void LoadHistory(const QString &path, THistoryModel &history)
{
    const std::optional<QByteArray> text = ReadStoredText(path);
    if (!text)
        return;
    history.clear();
    for (const QString &line : SplitStoredLines(*text)) {
        if (line.isEmpty())
            continue;
        const QStringList fields = SplitHistoryFields(line);
        // A short line keeps what it has; its missing cells stay empty.
        history.append({fields.value(0), fields.value(1), fields.value(2), fields.value(3)});
    }
}

void SaveHistory(const QString &path, const THistoryModel &history)
{
    QByteArray out;
    for (int i = 0; i < history.count(); ++i) {
        const THistoryRow &row = history.row(i);
        if (row.Time.isEmpty())
            continue;
        AppendStoredLine(out, quotedCell(row.Time) + Comma + quotedCell(row.File) + Comma + quotedCell(row.Url)
                                  + Comma + quotedCell(row.Result));
    }
    SaveFileAtomically(path, out);
}
