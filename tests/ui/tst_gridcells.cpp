// SPDX-License-Identifier: GPL-3.0-or-later

// Long paths and addresses in the grids: cut in the middle so the file
// name stays in sight, the whole text as tooltip and as what screen readers
// read, and columns the user can widen, which the window then leaves alone.

#include "support/mainformfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>

namespace {

QString longPath(const QString &end)
{
    QString path = QStringLiteral("/home/jana");
    for (int i = 0; i < 40; ++i)
        path += QStringLiteral("/dlouhá složka %1").arg(i);
    return path + QStringLiteral("/Dovolená ") + end;
}

QImage cellImage(QTableView *grid, int row, int column)
{
    const QImage whole = grid->viewport()->grab().toImage();
    const qreal ratio = whole.devicePixelRatio();
    const QRect cell = grid->visualRect(grid->model()->index(row, column)).adjusted(1, 1, -1, -1);
    return whole.copy(QRect(cell.topLeft() * ratio, cell.size() * ratio));
}

} // namespace

class TestGridCells : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(fixture.setUpProgramFolder()); }
    void init() { QVERIFY(fixture.start()); }
    void cleanup() { fixture.stop(); }

    void longTextsKeepTheirEnd_data();
    void longTextsKeepTheirEnd();
    void columnsTheUserWidensStay_data();
    void columnsTheUserWidensStay();
    void lastColumnFillsWhatTheOthersLeave_data();
    void lastColumnFillsWhatTheOthersLeave();

private:
    // Two rows whose long text in the column differs only at its end, and a
    // third, short one that holds the current row.
    QTableView *fill(const QString &grid, int column, const QString &a, const QString &b);

    MainFormFixture fixture;
};

QTableView *TestGridCells::fill(const QString &grid, int column, const QString &a, const QString &b)
{
    if (grid == QLatin1String("queue")) {
        LockHold hold(QueueLock);
        for (const QString &file : {a, b, QStringLiteral("/tmp/x")})
            fixture.queueModel()->append(QueueRowOf(file, 1));
        MainFormFixture::setCurrentRow(fixture.files(), 3);
        return fixture.files();
    }
    fixture.showHistoryPage();
    for (const QString &text : {a, b, QStringLiteral("x")}) {
        THistoryRow row = HistoryRowOf(QStringLiteral("1.1.2025 10:00:00"), QStringLiteral("/tmp/f"),
                                       QStringLiteral("http://a/"), QStringLiteral("v pořádku"));
        (column == HistoryModel::ColumnFile ? row.File : row.Url) = CompactText(text);
        fixture.historyModel()->append(row);
    }
    MainFormFixture::setCurrentRow(fixture.history(), 3);
    return fixture.history();
}

void TestGridCells::longTextsKeepTheirEnd_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("queue path") << "queue" << int(QueueModel::ColumnFile) << longPath("A.mp4") << longPath("B.mp4");
    QTest::newRow("history file") << "history" << int(HistoryModel::ColumnFile) << longPath("A.mp4")
                                  << longPath("B.mp4");
    const QString address = QStringLiteral("http://parcelo.example/f/") + QString(300, QLatin1Char('k'));
    QTest::newRow("history address") << "history" << int(HistoryModel::ColumnUrl) << address + "/A.mp4"
                                     << address + "/B.mp4";
}

void TestGridCells::longTextsKeepTheirEnd()
{
    QFETCH(QString, grid);
    QFETCH(int, column);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QTableView *view = fill(grid, column, a, b);
    QApplication::processEvents();

    // Only the ends differ, and the cells show them.
    QVERIFY(cellImage(view, 0, column) != cellImage(view, 1, column));

    // The whole text is the tooltip and what a screen reader reads.
    const QModelIndex cell = view->model()->index(0, column);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), a);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(view);
    QAccessibleInterface *accessibleCell = table->tableInterface()->cellAt(0, column);
    QVERIFY(accessibleCell);
    QCOMPARE(accessibleCell->text(QAccessible::Name), a);
    const QPoint at = view->visualRect(cell).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), a);
    QToolTip::hideText();
}

void TestGridCells::columnsTheUserWidensStay_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("column");
    QTest::newRow("queue path") << "queue" << int(QueueModel::ColumnFile);
    QTest::newRow("history file") << "history" << int(HistoryModel::ColumnFile);
    QTest::newRow("history time") << "history" << int(HistoryModel::ColumnTime);
}

void TestGridCells::columnsTheUserWidensStay()
{
    QFETCH(QString, grid);
    QFETCH(int, column);
    if (grid == QLatin1String("history"))
        fixture.showHistoryPage();
    QTableView *view = grid == QLatin1String("queue") ? fixture.files() : fixture.history();
    QHeaderView *header = view->horizontalHeader();
    QApplication::processEvents();

    // Before the user drags, the fitting rule follows the window's width.
    const int fitted = header->sectionSize(column);
    fixture.form->resize(fixture.form->width() + 60, fixture.form->height());
    QApplication::processEvents();
    if (column != HistoryModel::ColumnTime)
        QTRY_VERIFY(header->sectionSize(column) > fitted);

    // The user drags the column's right edge 40 px to the right.
    const int before = header->sectionSize(column);
    const int edge = header->sectionViewportPosition(column) + before - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    for (int dx = 10; dx <= 40; dx += 10)
        QTest::mouseMove(header->viewport(), QPoint(edge + dx, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
    QCOMPARE(header->sectionSize(column), before + 40);

    // Later changes of the window's width keep what the user chose.
    fixture.form->resize(fixture.form->width() - 100, fixture.form->height());
    QApplication::processEvents();
    QTest::qWait(20);
    QCOMPARE(header->sectionSize(column), before + 40);
}

void TestGridCells::lastColumnFillsWhatTheOthersLeave_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("dx");
    QTest::newRow("queue path narrower") << "queue" << int(QueueModel::ColumnFile) << -60;
    QTest::newRow("queue number wider") << "queue" << int(QueueModel::ColumnNumber) << 30;
    QTest::newRow("history file narrower") << "history" << int(HistoryModel::ColumnFile) << -80;
    QTest::newRow("history address narrower") << "history" << int(HistoryModel::ColumnUrl) << -40;
}

void TestGridCells::lastColumnFillsWhatTheOthersLeave()
{
    // After the user drags a column's edge, the last column still reaches
    // the grid's right edge (as the fitted columns do): no strip stays blank,
    // also when the window grows.
    QFETCH(QString, grid);
    QFETCH(int, column);
    QFETCH(int, dx);
    if (grid == QLatin1String("history"))
        fixture.showHistoryPage();
    QTableView *view = grid == QLatin1String("queue") ? fixture.files() : fixture.history();
    QHeaderView *header = view->horizontalHeader();
    QApplication::processEvents();
    auto filled = [view] {
        int sum = view->model()->columnCount(); // a pixel of grid line each
        for (int c = 0; c < view->model()->columnCount(); ++c)
            sum += view->columnWidth(c);
        return sum;
    };
    QTRY_COMPARE(filled(), view->viewport()->width());
    const int last = view->model()->columnCount() - 1;
    const int lastBefore = view->columnWidth(last);

    const int before = header->sectionSize(column);
    const int edge = header->sectionViewportPosition(column) + before - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(header->viewport(), QPoint(edge + dx * step / 4, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + dx, y));
    QCOMPARE(header->sectionSize(column), before + dx);
    if (dx < 0)
        QTRY_COMPARE(filled(), view->viewport()->width());
    // Never narrower than it was before the drag.
    QVERIFY(view->columnWidth(last) >= lastBefore);

    fixture.form->resize(fixture.form->width() + 120, fixture.form->height());
    QTRY_COMPARE(filled(), view->viewport()->width());
    QCOMPARE(header->sectionSize(column), before + dx);
}

QTEST_MAIN(TestGridCells)
#include "tst_gridcells.moc"
