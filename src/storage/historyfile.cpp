// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/historyfile.h"

#include "core/definitions.h"
#include "core/filepath.h"
#include "core/historymodel.h"
#include "core/texttrim.h"
#include "storage/atomicfile.h"
#include "storage/textlines.h"

#include <QFileInfo>

namespace {

constexpr QChar Quote = QLatin1Char('"');
constexpr QChar Comma = QLatin1Char(',');

bool breaksTheLine(QChar c) noexcept
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0;
}

// Appends a cell as it stands in the line: in quotes, a quote inside
// doubled, and a line feed, carriage return or NUL, any of which would end
// the line for some reader, written as a space.
void appendQuotedCell(QString &out, QStringView cell)
{
    out += Quote;
    const bool plain = std::none_of(cell.cbegin(), cell.cend(), [](QChar c) { return c == Quote || breaksTheLine(c); });
    if (plain) {
        out += cell;
    } else {
        for (QChar c : cell) {
            if (c == Quote)
                out += Quote;
            else if (breaksTheLine(c))
                c = QLatin1Char(' ');
            out += c;
        }
    }
    out += Quote;
}

// The row's four cells as a line, without its line end, in `line`; `wide`
// is room for a cell that is not kept in UTF-16.
void appendRowLine(QString &line, QString &wide, const THistoryRow &row)
{
    line.resize(0);
    appendQuotedCell(line, Utf16Of(row.Time.view(), wide));
    line += Comma;
    const QStringView file = Utf16Of(row.File.view(), wide);
    // A name that is not UTF-8 goes in as a URI, which reads back to its bytes.
    if (IsStoredAsUri(row.File.view()))
        appendQuotedCell(line, StoredPathText(file));
    else
        appendQuotedCell(line, file);
    for (const QAnyStringView cell : {row.Url.view(), QAnyStringView(row.Result)}) {
        line += Comma;
        appendQuotedCell(line, Utf16Of(cell, wide));
    }
}

// Hands each field of the line to `take` in order, as SplitHistoryFields
// describes them: most are views into the line itself, so reading a long
// history makes no text that its rows do not keep.
template <typename Take> void splitFields(QStringView line, Take take)
{
    const qsizetype end = line.size();
    qsizetype at = 0;
    // Between fields a NUL is a blank too.
    auto skipBlanks = [&] {
        while (at < end && IsBlankOrControl(line[at]))
            ++at;
    };

    skipBlanks();
    QString field; // a field that is not a piece of the line as it stands
    while (at < end) {
        field.resize(0);
        QStringView cell;
        if (line[at] == Quote) {
            // Up to the next quote that is not doubled, or the end of the
            // line. A NUL ends the cell's text; the rest of the cell is skipped.
            ++at;
            // Most cells hold no doubled quote and no NUL: taken in one piece,
            // their text is allocated once, at its size.
            qsizetype close = at;
            while (close < end && line[close] != Quote && line[close].unicode() != 0)
                ++close;
            const bool plain = close < end && line[close] == Quote && (close + 1 == end || line[close + 1] != Quote);
            if (plain) {
                cell = line.sliced(at, close - at);
                at = close + 1;
            }
            bool cut = false;
            while (!plain) {
                const qsizetype start = at;
                while (at < end && line[at] != Quote && line[at].unicode() != 0)
                    ++at;
                if (!cut)
                    field += line.mid(start, at - start);
                if (at == end)
                    break;
                if (line[at].unicode() == 0) {
                    cut = true;
                    ++at;
                    continue;
                }
                if (at + 1 < end && line[at + 1] == Quote) {
                    if (!cut)
                        field += Quote;
                    at += 2;
                    continue;
                }
                ++at; // the closing quote
                break;
            }
            if (!plain)
                cell = field;
        } else {
            const qsizetype start = at;
            while (at < end && !IsBlankOrControl(line[at]) && line[at] != Comma)
                ++at;
            cell = line.sliced(start, at - start);
            // A NUL ends the cell; what follows it up to the next comma is no field.
            if (at < end && line[at].unicode() == 0)
                while (at < end && line[at] != Comma)
                    ++at;
        }
        take(cell);
        skipBlanks();
        if (at < end && line[at] == Comma) {
            if (at + 1 == end)
                take(QStringView());
            ++at;
            skipBlanks();
        }
    }
}

} // namespace

QStringList SplitHistoryFields(QStringView line)
{
    QStringList fields;
    fields.reserve(4);
    splitFields(line, [&fields](QStringView cell) { fields.append(cell.toString()); });
    return fields;
}

void AppendHistoryLine(QByteArray &out, const THistoryRow &row)
{
    QString line;
    QString wide;
    appendRowLine(line, wide, row);
    AppendStoredLine(out, line, row.Encoding);
}

bool ReadHistoryRows(const QString &path, std::deque<THistoryRow> &rows, qint64 upTo)
{
    // The result texts are a handful: rows share them instead of each
    // holding a copy.
    QStringList results;
    return ReadStoredLines(path, upTo, [&rows, &results](const QString &line, TextEncoding encoding) {
        if (line.isEmpty())
            return;
        // A short line keeps what it has; its missing cells stay empty.
        THistoryRow row;
        row.Encoding = encoding;
        int field = 0;
        splitFields(line, [&](QStringView cell) {
            switch (field++) {
            case 0:
                row.Time = CompactText(cell);
                break;
            case 1:
                // A name that is not UTF-8, written as a URI (core/filepath.h).
                row.File = IsStoredPathUri(cell) ? CompactText(PathFromStoredText(cell)) : CompactText(cell);
                break;
            case 2:
                row.Url = CompactText(cell);
                break;
            case 3:
                if (const qsizetype known = results.indexOf(cell); known >= 0) {
                    row.Result = results[known];
                } else {
                    row.Result = cell.toString();
                    if (results.size() < 16)
                        results.append(row.Result);
                }
                break;
            default:
                break; // fields after the fourth are ignored
            }
        });
        rows.push_back(std::move(row));
    });
}

void LoadHistory(const QString &path, HistoryModel &history, qint64 upTo)
{
    std::deque<THistoryRow> rows;
    if (!ReadHistoryRows(path, rows, upTo))
        return; // the history stays as it is
    history.clear();
    history.appendTaking(std::move(rows));
    history.markStored();
}

QByteArray StoredHistoryBytes(const HistoryModel &history)
{
    QByteArray out;
    QString line;
    QString wide;
    for (int i = 0; i < history.count(); ++i) {
        const THistoryRow &row = history.row(i);
        if (row.Time.isEmpty())
            continue;
        appendRowLine(line, wide, row);
        AppendStoredLine(out, line, row.Encoding);
    }
    return out;
}

WriteError SaveHistory(const QString &path, HistoryModel &history)
{
    // A history as it was read is not written again: the file keeps every
    // byte, its line ends and whatever a rewrite would leave out.
    if (!history.changedSinceStored() && QFileInfo::exists(path))
        return std::nullopt;
    WriteError failed = SaveFileAtomically(path, StoredHistoryBytes(history));
    if (!failed)
        history.markStored();
    return failed;
}
