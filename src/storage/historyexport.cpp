// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/historyexport.h"

#include "core/definitions.h"
#include "core/filepath.h"
#include "core/format.h"
#include "core/historymodel.h"
#include "core/translate.h"
#include "storage/atomicfile.h"

namespace {

// Builds the whole CSV in memory and hands it to the atomic save in one call. HistoryCsv picks
// rows by index, appendRecord joins their cells in one reused UTF-16 string and converts it to
// UTF-8 once the record is complete, and appendField quotes a cell only where it must: `a"b` goes
// out as `"a""b"`, while `ab` is copied unchanged.
void appendField(QString &record, QStringView field)
{
    const bool quoted = field.contains(QLatin1Char('"')) || field.contains(QLatin1Char(','))
                        || field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
    if (!quoted) {
        record += field;
        return;
    }
    record += QLatin1Char('"');
    for (const QChar c : field) {
        if (c == QLatin1Char('"'))
            record += QLatin1Char('"');
        record += c;
    }
    record += QLatin1Char('"');
}

void appendRecord(QByteArray &out, QString &record, std::initializer_list<QStringView> fields)
{
    record.resize(0);
    bool first = true;
    for (const QStringView field : fields) {
        if (!first)
            record += QLatin1Char(',');
        first = false;
        appendField(record, field);
    }
    record += QStringLiteral("\r\n");
    out += record.toUtf8();
}

} // namespace

QByteArray HistoryCsv(const QStringList &header, const HistoryModel &history, const std::vector<int> &rows)
{
    QByteArray out;
    QString record;
    // value() gives an empty string for a missing title, so the header row has four fields
    // whatever the list holds. The array also keeps the strings alive while appendRecord reads its
    // views of them.
    const QString h[4] = {header.value(0), header.value(1), header.value(2), header.value(3)};
    appendRecord(out, record, {h[0], h[1], h[2], h[3]});
    // Reused for the cells kept one byte a character.
    QString widened[3];
    for (int index : rows) {
        // An index outside the history is passed over, and the rows after it still go out.
        if (index < 0 || index >= history.count())
            continue;
        const THistoryRow &row = history.row(index);
        // CSV is text: a name that is not UTF-8 goes as it is shown.
        const QString file = ShownPath(Utf16Of(row.File.view(), widened[1]));
        // The time and address views may both point into `widened` while appendRecord runs, so
        // each needs a buffer of its own.
        appendRecord(out, record, {Utf16Of(row.Time.view(), widened[0]), file, Utf16Of(row.Url.view(), widened[2]), row.Result});
    }
    return out;
}

WriteError ExportHistory(const QString &path, const QStringList &header, const HistoryModel &history,
                         const std::vector<int> &rows)
{
    QString reason;
    // The result tests true on failure; only then is `reason` put into the message.
    if (!SaveFileAtomically(path, HistoryCsv(header, history, rows), &reason))
        return std::nullopt;
    return Format(Tr("Záznam přenosu nelze uložit do souboru %s.%s%s"), {path, LineBreak, reason});
}
