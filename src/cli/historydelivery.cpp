#include "cli/historydelivery.h"

#include "core/historymodel.h"
#include "core/programfolder.h"
#include "core/singleinstance.h"
#include "core/writeerror.h"
#include "storage/historyfile.h"

#include <QFile>

QString DeliverHistoryRows(std::vector<THistoryRow> rows)
{
    if (rows.empty())
        return {};
    const QString path = ProgramFilePath(HistoryFileName);
    // Held while log.dat is read and written: a window that starts meanwhile
    // waits, and then reads the rows with the rest.
    SingleInstance::StartLock lock(SingleInstance::SocketPath(ProgramFolder()));
    if (!EnsureProgramFolder())
        return UnableToWriteText(path);
    // A history that is there but cannot be read is not written over.
    QFile probe(path);
    if (probe.exists() && !probe.open(QIODevice::ReadOnly))
        return UnableToWriteText(path);
    probe.close();
    HistoryModel history;
    LoadHistory(path, history);
    history.appendRows(std::move(rows));
    return SaveHistory(path, history).value_or(QString());
}
