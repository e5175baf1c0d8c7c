// SPDX-License-Identifier: GPL-3.0-or-later

// What the user does to the window's layout is stored at the close and
// comes back at the next start: size and place, maximised, the page shown,
// the column widths dragged, the history's sort. On a desktop-sized
// offscreen screen.

#include "storage/inifile.h"
#include "support/mainformfixture.h"
#include "support/testfiles.h"

#include <QHeaderView>

namespace {

QString windowKey(const QString &settings, const char *key)
{
    const IniFile ini = IniFile::fromBytes(settings.toUtf8());
    return ini.readString(u"window", QString::fromLatin1(key), QStringLiteral("-"));
}

QList<int> widths(const QTableView *grid)
{
    QList<int> list;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        list << grid->columnWidth(column);
    return list;
}

QString joined(const QList<int> &list)
{
    QStringList parts;
    for (int value : list)
        parts << QString::number(value);
    return parts.join(QLatin1Char(','));
}

} // namespace

class TestWindowLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(fixture.setUpProgramFolder()); }
    void cleanup() { fixture.stop(); }

    void whatTheUserChangedComesBack();
    void maximisedComesBackMaximised();
    void malformedKeysGiveTheDefaults_data();
    void malformedKeysGiveTheDefaults();

private:
    // Closes the window as the user does; the settings it wrote.
    QString closeAndRead();
    // Drags the right edge of a header section by dx, as a mouse does.
    static void dragSectionEdge(QHeaderView *header, int section, int dx);

    MainFormFixture fixture;
};

QString TestWindowLayout::closeAndRead()
{
    if (!fixture.form->close())
        return QStringLiteral("(not closed)");
    return QString::fromUtf8(FileContents(fixture.programFile(QStringLiteral("settings.ini"))));
}

void TestWindowLayout::dragSectionEdge(QHeaderView *header, int section, int dx)
{
    const int edge = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
    const QPoint from(edge, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(header->viewport(), from + QPoint(dx * step / 4, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, from + QPoint(dx, 0));
}

void TestWindowLayout::whatTheUserChangedComesBack()
{
    QVERIFY(fixture.start());
    fixture.addHistory(QStringLiteral("uu-u"));
    fixture.form->setGeometry(QRect(120, 90, 930, 640));
    // The user widens the history's file column and sorts by the address,
    // newest first; the queue's columns stay fitted.
    fixture.showHistoryPage();
    QHeaderView *header = fixture.history()->horizontalHeader();
    const int fileWidth = header->sectionSize(HistoryModel::ColumnFile);
    dragSectionEdge(header, HistoryModel::ColumnFile, 60);
    QCOMPARE(header->sectionSize(HistoryModel::ColumnFile), fileWidth + 60);
    header->setSortIndicator(HistoryModel::ColumnUrl, Qt::DescendingOrder);
    const QList<int> historyWidths = widths(fixture.history());

    const QString settings = closeAndRead();
    QCOMPARE(windowKey(settings, "width"), QStringLiteral("930"));
    QCOMPARE(windowKey(settings, "height"), QStringLiteral("640"));
    QCOMPARE(windowKey(settings, "x"), QStringLiteral("120"));
    QCOMPARE(windowKey(settings, "y"), QStringLiteral("90"));
    QCOMPARE(windowKey(settings, "maximized"), QStringLiteral("0"));
    QCOMPARE(windowKey(settings, "page"), QStringLiteral("history"));
    QCOMPARE(windowKey(settings, "queuecolumns"), QString());
    QCOMPARE(windowKey(settings, "historycolumns"), joined(historyWidths));
    QCOMPARE(IniFile::fromBytes(settings.toUtf8()).readString(u"global", u"historysort", QString()),
             QStringLiteral("url,desc"));
    // The keys of older versions are there as before.
    QVERIFY(settings.startsWith(QStringLiteral("[global]\r\nautostart=0\r\nlanguage=\r\nhistorysort=url,desc\r\n")));

    // The next start.
    const QByteArray stored = settings.toUtf8();
    fixture.stop();
    QVERIFY(fixture.start({{QStringLiteral("settings.ini"), stored},
                           {QStringLiteral("log.dat"),
                            "\"1.1.2025 10:00:01\",\"/tmp/h1\",\"http://127.0.0.1:9/f/1\",\"v pořádku\"\r\n"
                            "\"1.1.2025 10:00:02\",\"/tmp/h2\",\"http://127.0.0.1:9/f/2\",\"v pořádku\"\r\n"}}));
    QCOMPARE(fixture.form->geometry(), QRect(120, 90, 930, 640));
    QCOMPARE(fixture.pages()->currentIndex(), 1);
    QCOMPARE(widths(fixture.history()), historyWidths);
    header = fixture.history()->horizontalHeader();
    QCOMPARE(header->sortIndicatorSection(), int(HistoryModel::ColumnUrl));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(fixture.history()->model()->index(0, HistoryModel::ColumnFile).data().toString(), QStringLiteral("/tmp/h2"));
    // The widths stay the user's when the window is resized, the last
    // column filling what the others leave; the queue's columns are still
    // fitted to it.
    fixture.form->resize(1100, 640);
    fixture.pages()->setCurrentIndex(0);
    auto filled = [](const QTableView *grid) {
        int sum = grid->model()->columnCount(); // a pixel of grid line each
        for (int width : widths(grid))
            sum += width;
        return sum;
    };
    QTRY_COMPARE(filled(fixture.files()), fixture.files()->viewport()->width());
    fixture.pages()->setCurrentIndex(1);
    QTRY_COMPARE(filled(fixture.history()), fixture.history()->viewport()->width());
    QCOMPARE(widths(fixture.history()).mid(0, 3), historyWidths.mid(0, 3));
    QVERIFY(widths(fixture.history()).last() > historyWidths.last());
    // What is stored is the width the user left the last column at.
    const QString later = closeAndRead();
    QCOMPARE(windowKey(later, "width"), QStringLiteral("1100"));
    QCOMPARE(windowKey(later, "historycolumns"), joined(historyWidths));
}

void TestWindowLayout::maximisedComesBackMaximised()
{
    QVERIFY(fixture.start());
    fixture.form->setGeometry(QRect(200, 150, 850, 620));
    fixture.form->showMaximized();
    QTRY_VERIFY(fixture.form->isMaximized());
    const QString settings = closeAndRead();
    QCOMPARE(windowKey(settings, "maximized"), QStringLiteral("1"));
    // The size and place it had before, for when it is restored.
    QCOMPARE(windowKey(settings, "width"), QStringLiteral("850"));
    QCOMPARE(windowKey(settings, "x"), QStringLiteral("200"));

    fixture.stop();
    QVERIFY(fixture.start({{QStringLiteral("settings.ini"), settings.toUtf8()}}));
    QVERIFY(fixture.form->isMaximized());
    fixture.form->showNormal();
    QTRY_COMPARE(fixture.form->geometry(), QRect(200, 150, 850, 620));
}

void TestWindowLayout::malformedKeysGiveTheDefaults_data()
{
    QTest::addColumn<QByteArray>("window");
    QTest::addColumn<QByteArray>("sort");
    QTest::newRow("not numbers") << QByteArray("width=wide\r\nheight=\r\nx=a\r\ny=b\r\npage=neither\r\n")
                                 << QByteArray("historysort=everything,asc");
    QTest::newRow("widths of another table") << QByteArray("queuecolumns=10,20\r\nhistorycolumns=1,2,3,4,5\r\n")
                                             << QByteArray("historysort=file");
    QTest::newRow("widths not numbers") << QByteArray("queuecolumns=a,b,c\r\nhistorycolumns=0,0,0,0\r\n")
                                        << QByteArray("historysort=file,sideways");
    QTest::newRow("beyond any screen") << QByteArray("width=999999999\r\nheight=-5\r\n") << QByteArray("historysort=,");
}

void TestWindowLayout::malformedKeysGiveTheDefaults()
{
    QFETCH(QByteArray, window);
    QFETCH(QByteArray, sort);
    QVERIFY(fixture.start());
    const QRect fresh = fixture.form->geometry();
    const QList<int> queueWidths = widths(fixture.files());
    fixture.stop();
    QVERIFY(fixture.start({{QStringLiteral("settings.ini"), "[global]\r\n" + sort + "\r\n[window]\r\n" + window}}));
    QCOMPARE(fixture.form->size(), fresh.size());
    QCOMPARE(fixture.pages()->currentIndex(), 0);
    QCOMPARE(widths(fixture.files()), queueWidths);
    QCOMPARE(fixture.history()->horizontalHeader()->sortIndicatorSection(), -1);
}

QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
