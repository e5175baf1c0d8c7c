#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/queuemodel.h"

#include <QSignalSpy>
#include <QTest>

class TestModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ResetProgramState(); }

    void queueNumbersArePositions();
    void emptyQueueShowsOneEmptyRow();
    void historyKeepsItsCount();
};

void TestModels::queueNumbersArePositions()
{
    QueueModel model;
    for (const char *file : {"/a", "/b", "/c"})
        model.append({QString::fromLatin1(file), QStringLiteral("1 B")});
    QCOMPARE(QueueCount.load(), 3);
    QCOMPARE(model.rowCount(), 3);

    model.removeAt(0);
    QCOMPARE(QueueCount.load(), 2);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, QueueModel::ColumnNumber).data().toString(), QStringLiteral("1"));
    QCOMPARE(model.index(0, QueueModel::ColumnFile).data().toString(), QStringLiteral("/b"));
    QCOMPARE(model.index(1, QueueModel::ColumnNumber).data().toString(), QStringLiteral("2"));
    QCOMPARE(model.index(1, QueueModel::ColumnFile).data().toString(), QStringLiteral("/c"));

    model.swap(0, 1);
    QCOMPARE(model.index(0, QueueModel::ColumnFile).data().toString(), QStringLiteral("/c"));
    QCOMPARE(model.index(0, QueueModel::ColumnNumber).data().toString(), QStringLiteral("1"));
}

void TestModels::emptyQueueShowsOneEmptyRow()
{
    QueueModel model;
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.index(0, QueueModel::ColumnNumber).data().toString(), QString());

    // The first file fills the empty row rather than adding one.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.append({QStringLiteral("/only"), QStringLiteral("0 B")});
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, QueueModel::ColumnNumber).data().toString(), QStringLiteral("1"));

    // Removing it leaves one empty row, number included, and the next file is 1 again.
    model.removeAt(0);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(QueueCount.load(), 0);
    QCOMPARE(model.index(0, QueueModel::ColumnFile).data().toString(), QString());
    QCOMPARE(model.index(0, QueueModel::ColumnNumber).data().toString(), QString());
    model.append({QStringLiteral("/next"), QStringLiteral("0 B")});
    QCOMPARE(model.index(0, QueueModel::ColumnNumber).data().toString(), QStringLiteral("1"));

    // Out-of-range removals and swaps change nothing.
    model.removeAt(5);
    model.swap(0, 3);
    QCOMPARE(model.count(), 1);
}

void TestModels::historyKeepsItsCount()
{
    HistoryModel model;
    QCOMPARE(model.rowCount(), 1);
    model.append({QStringLiteral("t"), QStringLiteral("/f"), QString(), QStringLiteral("zastaveno")});
    model.append({QStringLiteral("t2"), QStringLiteral("/g"), QStringLiteral("http://x/1"), QStringLiteral("v pořádku")});
    QCOMPARE(HistoryCount.load(), 2);
    QCOMPARE(model.index(1, HistoryModel::ColumnUrl).data().toString(), QStringLiteral("http://x/1"));
    model.clear();
    QCOMPARE(HistoryCount.load(), 0);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, HistoryModel::ColumnResult).data().toString(), QString());
}

QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
