// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/queuemodel.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

using Mode = QAbstractItemModelTester::FailureReportingMode;

QStringList numbers(const QueueModel &model)
{
    // rowCount is 1 even for an empty queue, so the list then holds one empty text rather than
    // nothing.
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.index(row, QueueModel::ColumnNumber).data().toString();
    return shown;
}

// The first and the last row, and the columns, that the dataChanged signals
// so far name, merged.
struct ChangedCells
{
    // All four stay at -1 when no signal came.
    int top = -1, bottom = -1, left = -1, right = -1;
};

ChangedCells changedCells(const QSignalSpy &spy)
{
    // top and left need the check for -1, which would otherwise win each min; for max it is simply
    // the lowest start. The result is one rectangle around all signals: rows 0 and 2 merge to 0
    // through 2, so a row left out in between does not show.
    ChangedCells cells;
    for (const QList<QVariant> &signal : spy) {
        const auto from = signal.at(0).value<QModelIndex>(), to = signal.at(1).value<QModelIndex>();
        cells.top = cells.top < 0 ? from.row() : std::min(cells.top, from.row());
        cells.bottom = std::max(cells.bottom, to.row());
        cells.left = cells.left < 0 ? from.column() : std::min(cells.left, from.column());
        cells.right = std::max(cells.right, to.column());
    }
    return cells;
}

} // namespace

// Lets a test data column carry the list of rows to remove. It has to stand at file scope, ahead
// of the first column of that type.
Q_DECLARE_METATYPE(std::vector<int>)

class TestModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test and, where there are data rows, before each of them.
    // QueueCount and HistoryCount live outside the models, so a count left by one run could
    // otherwise reach the next.
    void init() { ResetProgramState(); }

    void queueNumbersArePositions();
    void emptyQueueShowsOneEmptyRow();
    void historyKeepsItsCount();

    // Every change under Qt's model tester, which checks each signal
    // against the data before and after it.
    void queueKeepsTheModelContract_data();
    void queueKeepsTheModelContract();
    void historyKeepsTheModelContract();
    void removalRenumbersTheRowsBelow_data();
    void removalRenumbersTheRowsBelow();
    void removalOfSeveralRows_data();
    void removalOfSeveralRows();
    void rearrangedRowsKeepTheirSelection();
    void sendingMarksRowOne();
};

void TestModels::queueNumbersArePositions()
{
    QueueModel model;
    for (const char *file : {"/a", "/b", "/c"})
        model.append(QueueRowOf(QString::fromLatin1(file)));
    QCOMPARE(QueueCount.load(), 3);
    QCOMPARE(model.rowCount(), 3);

    // /b and /c move up and take the numbers 1 and 2: the number column shows the place in the
    // queue and does not travel with the file. QueueCount, which is read without the model, has to
    // follow in the same call.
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
    // rowCount and count differ for an empty queue: one row to show, no file in it. Code that
    // walks the files has to go by count.
    QueueModel model;
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.index(0, QueueModel::ColumnNumber).data().toString(), QString());

    // The first file fills the empty row rather than adding one.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.append(QueueRowOf(QStringLiteral("/only")));
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, QueueModel::ColumnNumber).data().toString(), QStringLiteral("1"));

    // Removing it leaves one empty row, number included, and the next file is 1 again.
    model.removeAt(0);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(QueueCount.load(), 0);
    QCOMPARE(model.index(0, QueueModel::ColumnFile).data().toString(), QString());
    QCOMPARE(model.index(0, QueueModel::ColumnNumber).data().toString(), QString());
    model.append(QueueRowOf(QStringLiteral("/next")));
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
    model.append(HistoryRowOf(QStringLiteral("t"), QStringLiteral("/f"), QString(), QStringLiteral("zastaveno")));
    model.append(HistoryRowOf(QStringLiteral("t2"), QStringLiteral("/g"), QStringLiteral("http://x/1"), QStringLiteral("v pořádku")));
    QCOMPARE(HistoryCount.load(), 2);
    QCOMPARE(model.index(1, HistoryModel::ColumnUrl).data().toString(), QStringLiteral("http://x/1"));
    // clear has to reset the shared count as well and bring back the single empty row.
    model.clear();
    QCOMPARE(HistoryCount.load(), 0);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, HistoryModel::ColumnResult).data().toString(), QString());
}

void TestModels::queueKeepsTheModelContract_data()
{
    QTest::addColumn<int>("files");
    // A data row must stream exactly the type of its column, so each lambda is wrapped in Change;
    // a bare lambda has a type of its own. Each change gets a model already filled with the number
    // of files in the first column.
    QTest::addColumn<std::function<void(QueueModel &)>>("change");
    using Change = std::function<void(QueueModel &)>;
    QTest::newRow("append to an empty queue") << 0 << Change([](QueueModel &m) { m.append(QueueRowOf("/n", 5)); });
    QTest::newRow("append") << 3 << Change([](QueueModel &m) { m.append(QueueRowOf("/n", 5)); });
    QTest::newRow("append many to an empty queue") << 0 << Change([](QueueModel &m) {
        m.appendRows({QueueRowOf("/x", 11), QueueRowOf("/y", 13), QueueRowOf("/z", 0)});
    });
    // 4ULL << 30 is 2^32 bytes, one more than 32 bits can hold, so a total kept in 32 bits would
    // fail here.
    QTest::newRow("append many")
        << 2 << Change([](QueueModel &m) { m.appendRows({QueueRowOf("/x", 11), QueueRowOf("/y", 4ULL << 30)}); });
    QTest::newRow("append none") << 2 << Change([](QueueModel &m) { m.appendRows({}); });
    QTest::newRow("remove the first") << 4 << Change([](QueueModel &m) { m.removeAt(0); });
    QTest::newRow("remove one in the middle") << 4 << Change([](QueueModel &m) { m.removeAt(1); });
    QTest::newRow("remove the last") << 4 << Change([](QueueModel &m) { m.removeAt(3); });
    QTest::newRow("remove the only file") << 1 << Change([](QueueModel &m) { m.removeAt(0); });
    QTest::newRow("remove past the end") << 2 << Change([](QueueModel &m) { m.removeAt(2); });
    // Row 0 can be seen but holds no file, so count and total have to stay at 0 without a signal.
    QTest::newRow("remove the empty row") << 0 << Change([](QueueModel &m) { m.removeAt(0); });
    QTest::newRow("swap") << 4 << Change([](QueueModel &m) { m.swap(1, 3); });
    // Rows 0, 2, 3 and 5 go, which leaves files 2 and 5. The numbers mean the queue as it was
    // before the call; a model that removes from the front without allowing for the shift would
    // take the wrong files.
    QTest::newRow("remove two blocks") << 6 << Change([](QueueModel &m) { m.removeRowsAt({0, 2, 3, 5}); });
    QTest::newRow("remove every file") << 4 << Change([](QueueModel &m) { m.removeRowsAt({0, 1, 2, 3}); });
    // Of these only row 1 exists in a queue of three; 3 and 7 have to be skipped without a trace
    // in the totals.
    QTest::newRow("remove rows past the end") << 3 << Change([](QueueModel &m) { m.removeRowsAt({1, 3, 7}); });
    // Rows 1, 3, 5 up to 299 go, which makes 150 runs of one row each with a kept row between
    // them.
    QTest::newRow("remove many scattered rows") << 300 << Change([](QueueModel &m) {
        std::vector<int> odd;
        for (int row = 1; row < 300; row += 2)
            odd.push_back(row);
        m.removeRowsAt(odd);
    });
    // The list names old rows in their new order, placed from row 1 on: rows 1 to 3 take the files
    // of rows 3, 1 and 2, so files 1 2 3 4 5 become 1 4 2 3 5.
    QTest::newRow("rearrange") << 5 << Change([](QueueModel &m) { m.rearrange(1, {3, 1, 2}); });
    // Row 3 comes twice and row 1 is missing. Carried out, this would double file 4 and lose file
    // 2, and the sum of the rows would no longer match the running total.
    QTest::newRow("rearrange, not a permutation") << 5 << Change([](QueueModel &m) { m.rearrange(1, {3, 3, 2}); });
    QTest::newRow("clear") << 4 << Change([](QueueModel &m) { m.clear(); });
    // The totals may change twice here, to no files and then to one file of 5 bytes; both signals
    // pass because each differs from the state before it.
    QTest::newRow("clear, then append") << 4 << Change([](QueueModel &m) {
        m.clear();
        m.append(QueueRowOf("/n", 5));
    });
    QTest::newRow("headers") << 2 << Change([](QueueModel &m) { m.setHeaderTexts({"č.", "soubor", "velikost"}); });
    QTest::newRow("sending on and off") << 2 << Change([](QueueModel &m) {
        m.setSending(true);
        m.setSending(false);
    });
    QTest::newRow("sending while empty") << 0 << Change([](QueueModel &m) { m.setSending(true); });
}

void TestModels::queueKeepsTheModelContract()
{
    QFETCH(int, files);
    QFETCH(std::function<void(QueueModel &)>, change);
    QueueModel model;
    // Sizes that no two sums of them share, so a file counted twice or
    // forgotten shows.
    for (int i = 1; i <= files; ++i)
        model.append(QueueRowOf(QStringLiteral("/f%1").arg(i), i <= 7 ? uint64_t(1) << (8 * i) : uint64_t(i)));
    // The running total against the sum of the rows held, after every
    // signal of the change.
    auto sumOfRows = [&model] {
        uint64_t sum = 0;
        for (int i = 0; i < model.count(); ++i)
            sum += model.row(i).Size;
        return sum;
    };
    QList<std::pair<int, uint64_t>> totalsSeen;
    // Connected after the queue is filled, so totalsSeen holds the signals of the change alone. A
    // QCOMPARE that fails in here marks the test as failed but returns only from the lambda, and
    // that signal is then not recorded.
    connect(&model, &QueueModel::totalsChanged, this, [&] {
        QCOMPARE(model.totalBytes(), sumOfRows());
        totalsSeen.append({model.count(), model.totalBytes()});
    });
    const std::pair<int, uint64_t> before{model.count(), model.totalBytes()};
    QCOMPARE(before.second, sumOfRows());

    // Attached before the change, because the tester notes the rows when a signal announces a
    // change and compares them once it is done. In QtTest mode a breach becomes a failure of this
    // test.
    const QAbstractItemModelTester tester(&model, Mode::QtTest);
    change(model);
    QCOMPARE(model.totalBytes(), sumOfRows());
    // Told of every change of the totals, each signal a change, and of
    // nothing else (moving, headers, the sending mark).
    const std::pair<int, uint64_t> after{model.count(), model.totalBytes()};
    if (after == before)
        QCOMPARE(totalsSeen.size(), 0);
    else
        QCOMPARE(totalsSeen.value(totalsSeen.size() - 1), after);
    // Starting from the state before the change, each signal has to differ from the one reported
    // last, so a repeated signal fails even when the final totals are right.
    std::pair<int, uint64_t> previous = before;
    for (const auto &seen : std::as_const(totalsSeen)) {
        QVERIFY(seen != previous);
        previous = seen;
    }
    // After the change the tester walks the model again.
    model.append(QueueRowOf(QStringLiteral("/after"), 1));
    QCOMPARE(model.totalBytes(), after.second + 1);
}

void TestModels::historyKeepsTheModelContract()
{
    HistoryModel model;
    // Nothing is compared by hand here; the tester judges each signal. The steps append one row
    // and several rows, each both to an empty history and to one with entries, so the handling of
    // the empty row is covered in both forms.
    const QAbstractItemModelTester tester(&model, Mode::QtTest);
    model.append(HistoryRowOf(QStringLiteral("t1"), QStringLiteral("/a"), QString(), QStringLiteral("zastaveno")));
    model.append(HistoryRowOf(QStringLiteral("t2"), QStringLiteral("/b"), QStringLiteral("http://x/2"), QStringLiteral("v pořádku")));
    model.appendRows({HistoryRowOf(QStringLiteral("t3"), QStringLiteral("/c"), QString(), QStringLiteral("chyba přenosu"))});
    model.setHeaderTexts({QStringLiteral("čas"), QStringLiteral("soubor"), QStringLiteral("URL"), QStringLiteral("výsledek")});
    model.clear();
    model.appendRows({HistoryRowOf(QStringLiteral("t4"), QStringLiteral("/d"), QString(), QStringLiteral("zastaveno")),
                      HistoryRowOf(QStringLiteral("t5"), QStringLiteral("/e"), QString(), QStringLiteral("zastaveno"))});
}

void TestModels::removalRenumbersTheRowsBelow_data()
{
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("firstRenumbered"); // -1: no row moved
    QTest::newRow("first of four") << 0 << 0;
    QTest::newRow("third of four") << 2 << 2;
    QTest::newRow("last of four") << 3 << -1;
}

void TestModels::removalRenumbersTheRowsBelow()
{
    QFETCH(int, removed);
    QFETCH(int, firstRenumbered);
    QueueModel model;
    for (int i = 1; i <= 4; ++i)
        model.append(QueueRowOf(QStringLiteral("/f%1").arg(i)));
    // What a view drawing the number column sees when the rows are gone.
    QStringList numbersAtRemoval;
    // rowsRemoved is sent once the row is gone but before the number column is announced as
    // changed, so the lambda reads what a view would draw at that moment.
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [&] { numbersAtRemoval = numbers(model); });
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.removeAt(removed);

    // During the removal the moved rows still show their old numbers ...
    QStringList before{"1", "2", "3", "4"};
    // Removing row 0 thus has to show 2 3 4 during the removal and 1 2 3 once the model has
    // finished.
    before.removeAt(removed);
    QCOMPARE(numbersAtRemoval, before);
    // ... then every one of them is told to change, and numbers 1 to 3 stand.
    QCOMPARE(numbers(model), (QStringList{"1", "2", "3"}));
    if (firstRenumbered < 0) {
        QCOMPARE(changed.count(), 0);
        return;
    }
    const ChangedCells cells = changedCells(changed);
    QCOMPARE(cells.top, firstRenumbered);
    // Three rows are left, so the announced changes have to reach row 2, the last of them.
    QCOMPARE(cells.bottom, 2);
    QCOMPARE(cells.left, int(QueueModel::ColumnNumber));
}

void TestModels::removalOfSeveralRows_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<std::vector<int>>("removed");
    // The numbers of the files that stay, as in their names /f1, /f2 and so on. removed counts
    // rows from 0, so rows 1 and 2 are files 2 and 3.
    QTest::addColumn<QString>("left");
    QTest::newRow("rows 2 and 3 of 5") << 5 << std::vector<int>{1, 2} << "1 4 5";
    QTest::newRow("first, middle and last") << 5 << std::vector<int>{0, 2, 4} << "2 4";
    QTest::newRow("all") << 3 << std::vector<int>{0, 1, 2} << "";
    QTest::newRow("rows past the end are left alone") << 3 << std::vector<int>{2, 5} << "1 2";
    // Scattered over a long queue: one pass instead of a removal per block.
    std::vector<int> even;
    QStringList odd;
    // odd collects the files that stay, numbered from 1: row 1 is file 2, so the expected text
    // reads 2 4 6 and so on up to 200.
    for (int row = 0; row < 200; ++row) {
        if (row % 2 == 0)
            even.push_back(row);
        else
            odd << QString::number(row + 1);
    }
    QTest::newRow("every other row of 200") << 200 << even << odd.join(QLatin1Char(' '));
}

void TestModels::removalOfSeveralRows()
{
    QFETCH(int, files);
    QFETCH(std::vector<int>, removed);
    QFETCH(QString, left);
    QueueModel model;
    for (int i = 1; i <= files; ++i)
        model.append(QueueRowOf(QStringLiteral("/f%1").arg(i), uint64_t(i)));
    // What a view drawing the number column sees as each block goes: the
    // numbers the rows had before.
    QList<QStringList> numbersAtRemoval;
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [&] { numbersAtRemoval << numbers(model); });
    QSignalSpy totals(&model, &QueueModel::totalsChanged);
    model.removeRowsAt(removed);

    QStringList kept;
    uint64_t bytes = 0;
    for (int i = 0; i < model.count(); ++i) {
        // mid(2) takes /f off the name, so /f4 gives 4.
        kept << model.row(i).File.toString().mid(2);
        bytes += model.row(i).Size;
    }
    QCOMPARE(kept.join(QLatin1Char(' ')), left);
    QCOMPARE(QueueCount.load(), model.count());
    QCOMPARE(model.totalBytes(), bytes);
    // One signal for the whole call, however many blocks went; a signal for each block would
    // report totals of a half-finished removal.
    QCOMPARE(totals.count(), 1);
    // Positions stay numbered 1 to n, the empty row without a number.
    QStringList expected;
    for (int i = 1; i <= model.count(); ++i)
        expected << QString::number(i);
    QCOMPARE(numbers(model), model.count() ? expected : QStringList{QString()});
    // There is one list for each rowsRemoved signal, and the test asks for no number of them.
    // Within a list the old numbers may have gaps but must rise, such as 2 3 4 5 once row 0 is
    // gone; a row renumbered too early could repeat or undercut the one above it.
    for (const QStringList &seen : std::as_const(numbersAtRemoval))
        for (qsizetype i = 1; i < seen.size(); ++i)
            QVERIFY2(seen[i].toInt() > seen[i - 1].toInt(), qPrintable(seen.join(QLatin1Char(' '))));
}

void TestModels::rearrangedRowsKeepTheirSelection()
{
    QueueModel model;
    for (int i = 1; i <= 5; ++i)
        model.append(QueueRowOf(QStringLiteral("/f%1").arg(i), uint64_t(i)));
    const QAbstractItemModelTester tester(&model, Mode::QtTest);
    QItemSelectionModel selection(&model);
    // Whole rows are selected, first column to last, since selectedRows names only rows in which
    // all columns are selected.
    selection.select(QItemSelection(model.index(1, 0), model.index(1, QueueModel::ColumnCount - 1)),
                     QItemSelectionModel::Select);
    selection.select(QItemSelection(model.index(3, 0), model.index(3, QueueModel::ColumnCount - 1)),
                     QItemSelectionModel::Select);
    selection.setCurrentIndex(model.index(3, QueueModel::ColumnFile), QItemSelectionModel::NoUpdate);
    QSignalSpy totals(&model, &QueueModel::totalsChanged);
    // Clears the mark left by the appends, so that changedSinceStored at the end can come only
    // from rearrange.
    model.markStored();
    // Files 2 and 4 to the top, the others after them in their order.
    model.rearrange(0, {1, 3, 0, 2});
    QStringList files;
    for (int i = 0; i < model.count(); ++i)
        files << model.row(i).File.toString();
    QCOMPARE(files, (QStringList{"/f2", "/f4", "/f1", "/f3", "/f5"}));
    QCOMPARE(numbers(model), (QStringList{"1", "2", "3", "4", "5"}));
    // Files 2 and 4 were selected in rows 1 and 3 and now stand in rows 0 and 1. The selection
    // holds persistent indexes, which the model has to move along with the files; left in place,
    // they would mark files 4 and 3 instead.
    QList<int> selected;
    for (const QModelIndex &index : selection.selectedRows())
        selected << index.row();
    std::sort(selected.begin(), selected.end());
    QCOMPARE(selected, (QList<int>{0, 1}));
    QCOMPARE(selection.currentIndex().row(), 1);
    // A new order moves no bytes in or out, but is one to store.
    QCOMPARE(totals.count(), 0);
    QVERIFY(model.changedSinceStored());
}

void TestModels::sendingMarksRowOne()
{
    QueueModel model;
    model.append(QueueRowOf(QStringLiteral("/a")));
    model.append(QueueRowOf(QStringLiteral("/b")));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    auto marked = [&model](int row, int column) {
        return model.index(row, column).data(QueueModel::SendingRole).toBool();
    };
    QVERIFY(!marked(0, QueueModel::ColumnFile));

    model.setSending(true);
    QCOMPARE(changed.count(), 1);
    const ChangedCells cells = changedCells(changed);
    QCOMPARE(cells.top, 0);
    QCOMPARE(cells.bottom, 0);
    QCOMPARE(cells.right, QueueModel::ColumnCount - 1);
    // Naming the role tells a view that only the mark changed, not the texts.
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{QueueModel::SendingRole});
    for (int column = 0; column < QueueModel::ColumnCount; ++column)
        QVERIFY(marked(0, column));
    QVERIFY(!marked(1, QueueModel::ColumnFile));
    model.setSending(true); // no change, no signal
    QCOMPARE(changed.count(), 1);

    // The mark stays with row 1 when its file leaves; the next file is marked.
    model.removeAt(0);
    // The mark belongs to the place and not to the file: /b moved from row 1 to row 0 and is
    // marked without another setSending.
    QVERIFY(marked(0, QueueModel::ColumnFile));
    QCOMPARE(model.row(0).File, QStringLiteral("/b"));

    model.setSending(false);
    QVERIFY(!marked(0, QueueModel::ColumnFile));
    // Three signals in all: the mark switched on, the new number of /b after the removal, and the
    // mark switched off.
    QCOMPARE(changed.count(), 3);
}

QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
