#include "storage/historyfile.h"

#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/texttrim.h"
#include "storage/atomicfile.h"
#include "storage/textlines.h"

namespace {

constexpr QChar Quote = QLatin1Char('"');
constexpr QChar Comma = QLatin1Char(',');

// Appends a cell as it stands in the line: in quotes, a quote inside
// doubled, and a line break or NUL, either of which would end the line when
// read, written as a space.
void appendQuotedCell(QString &out, const QString &cell)
{
    out += Quote;
    const bool plain = !cell.contains(Quote) && !cell.contains(QLatin1Char('\n')) && !cell.contains(QChar(0));
    if (plain) {
        out += cell;
    } else {
        for (QChar c : cell) {
            if (c == Quote)
                out += Quote;
            else if (c == QLatin1Char('\n') || c.unicode() == 0)
                c = QLatin1Char(' ');
            out += c;
        }
    }
    out += Quote;
}

} // namespace

QStringList SplitHistoryFields(QStringView line)
{
    QStringList fields;
    fields.reserve(4);
    qsizetype end = line.indexOf(QChar(0));
    if (end < 0)
        end = line.size();
    qsizetype at = 0;
    auto skipBlanks = [&] {
        while (at < end && IsBlankOrControl(line[at]))
            ++at;
    };

    skipBlanks();
    while (at < end) {
        if (line[at] == Quote) {
            ++at;
            qsizetype close = line.indexOf(Quote, at);
            if (close < 0 || close > end)
                close = end; // no closing quote: the rest of the line
            QString field = line.mid(at, close - at).toString();
            at = std::min(close + 1, end);
            // A doubled quote stands for one, and the field goes on.
            while (at < end && close < end && line[at] == Quote) {
                close = line.indexOf(Quote, at + 1);
                if (close < 0 || close > end)
                    close = end;
                field += line.mid(at, close - at);
                at = std::min(close + 1, end);
            }
            fields.append(std::move(field));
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

void LoadHistory(const QString &path, HistoryModel &history)
{
    std::vector<THistoryRow> rows;
    const bool readable = ReadStoredLines(path, [&rows](const QString &line) {
        if (line.isEmpty())
            return;
        QStringList fields = SplitHistoryFields(line);
        fields.resize(4); // a short line keeps what it has; its missing cells stay empty
        rows.push_back({std::move(fields[0]), std::move(fields[1]), std::move(fields[2]), std::move(fields[3])});
    });
    if (!readable)
        return; // the history stays as it is
    history.clear();
    history.appendRows(std::move(rows));
}

WriteError SaveHistory(const QString &path, const HistoryModel &history)
{
    QByteArray out;
    QString line;
    for (int i = 0; i < history.count(); ++i) {
        const THistoryRow &row = history.row(i);
        if (row.Time.isEmpty())
            continue;
        line.resize(0);
        appendQuotedCell(line, row.Time);
        for (const QString *cell : {&row.File, &row.Url, &row.Result}) {
            line += Comma;
            appendQuotedCell(line, *cell);
        }
        AppendStoredLine(out, line);
    }
    return SaveFileAtomically(path, out);
}
