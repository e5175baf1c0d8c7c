// SPDX-License-Identifier: GPL-3.0-or-later

// The history line splitter: any line splits without reading past its end,
// and a line written the way the history is saved gives its cells back.
#include "fuzztarget.h"
#include "storage/historyfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString line = QString::fromUtf8(bytes);
    const QStringList fields = SplitHistoryFields(line);
    qsizetype total = 0;
    for (const QString &field : fields)
        total += field.size();
    FUZZ_ASSERT(total <= line.size());

    // Four cells cut from the input, quoted as the saved file quotes them.
    QStringList cells;
    QString rest = line;
    rest.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QChar(0));
    for (int i = 0; i < 4; ++i) {
        const qsizetype cut = rest.size() / (4 - i);
        cells << rest.left(cut);
        rest.remove(0, cut);
    }
    QString stored;
    for (const QString &cell : std::as_const(cells)) {
        if (!stored.isEmpty())
            stored += QLatin1Char(',');
        stored += QLatin1Char('"') + QString(cell).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    }
    FUZZ_ASSERT(SplitHistoryFields(stored) == cells);
    return 0;
}
