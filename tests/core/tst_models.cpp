#include "core/datetimetext.h"
#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/queuemodel.h"
#include "core/strtoint.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <thread>

class TestDefinitions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ResetProgramState(); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void readsIntegers_data();
    void readsIntegers();
    void dateTimeText_data();
    void dateTimeText();
    void queueNumbersArePositions();
    void emptyQueueShowsOneEmptyRow();
    void historyKeepsItsCount();
    void locksAreReentrantAndExclusive();
    void sharedTextIsReplacedWhole();
};

void TestDefinitions::readsIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << "3128" << true << 3128;
    QTest::newRow("negative") << "-5" << true << -5;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("dollar hex") << "$50" << true << 80;
    QTest::newRow("0x hex") << "0x50" << true << 80;
    QTest::newRow("upper 0X hex") << "0XfF" << true << 255;
    QTest::newRow("full hex pattern") << "$FFFFFFFF" << true << -1;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("hex too large") << "$100000000" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("yes") << "yes" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("unit") << "10 MB" << false << 0;
    QTest::newRow("leading space") << " 5" << false << 0;
    QTest::newRow("bare prefix") << "0x" << false << 0;
    QTest::newRow("arabic digits") << QString::fromUtf8("\u0661") << false << 0;
}

void TestDefinitions::readsIntegers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const auto result = StrToInt32(text);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, value);
    QCOMPARE(StrToIntDef(text, 42), valid ? value : 42);
}

void TestDefinitions::dateTimeText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cs") << "cs_CZ" << "31.12.2026 4:44:13";
    QTest::newRow("sk") << "sk_SK" << "31. 12. 2026 4:44:13";
    QTest::newRow("en_US") << "en_US" << "12/31/2026 4:44:13 AM";
    QTest::newRow("de") << "de_DE" << "31.12.2026 04:44:13";
}

void TestDefinitions::dateTimeText()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    const QDateTime moment(QDate(2026, 12, 31), QTime(4, 44, 13));
    QCOMPARE(DateTimeText(moment), expected);
    QVERIFY(!LongTimeFormat().contains(QLatin1Char('t')));
}

void TestDefinitions::queueNumbersArePositions()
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

void TestDefinitions::emptyQueueShowsOneEmptyRow()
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

void TestDefinitions::historyKeepsItsCount()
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

void TestDefinitions::locksAreReentrantAndExclusive()
{
    std::atomic<bool> otherGotIt{false};
    std::thread other;
    {
        LockHold outer(QueueLock);
        {
            LockHold inner(QueueLock); // the same thread may take it again
            other = std::thread([&] {
                LockHold hold(QueueLock);
                otherGotIt = true;
            });
            QTest::qWait(50);
            QVERIFY(!otherGotIt);
        }
        // One hold is still in force.
        QTest::qWait(20);
        QVERIFY(!otherGotIt);
    }
    other.join();
    QVERIFY(otherGotIt);
}

void TestDefinitions::sharedTextIsReplacedWhole()
{
    SharedText text;
    const QString a(4096, QLatin1Char('a')), b(8192, QLatin1Char('b'));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i)
            text.set(i % 2 ? a : b);
    });
    for (int i = 0; i < 20000; ++i) {
        const QString seen = text.get();
        QVERIFY(seen.isEmpty() || seen == a || seen == b);
    }
    stop = true;
    writer.join();
}

QTEST_GUILESS_MAIN(TestDefinitions)
#include "tst_models.moc"
