// SPDX-License-Identifier: GPL-3.0-or-later

// The text of every coloured row against its background, measured on the
// drawn grid: the file in transfer and the history's result colours,
// selected or not, in a light and a dark colour scheme.

#include "support/mainformfixture.h"
#include "ui/textcontrast.h"

#include <QApplication>
#include <QImage>
#include <QStyleFactory>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

// Full blocks: the text's own colour fills the middle of each glyph.
const QString Blocks = QString(8, QChar(0x2588));

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// The background at the cell's right end (where no text reaches) and the
// colour inside the cell that differs most from it: the text's.
std::pair<QColor, QColor> cellColours(QTableView *grid, const QModelIndex &index)
{
    const QImage image = grid->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect cell = grid->visualRect(index).adjusted(4, 4, -4, -4);
    const QRect pixels(QPointF(cell.topLeft()) .toPoint() * ratio, cell.size() * ratio);
    const QColor background = image.pixelColor(pixels.right() - 1, pixels.center().y());
    QColor text = background;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (ContrastRatio(c, background) > ContrastRatio(text, background))
                text = c;
        }
    return {background, text};
}

} // namespace

class TestRowContrast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void textReadsOnEveryRow_data();
    void textReadsOnEveryRow();
    void fileInTransferIsToldFromTheSelection_data();
    void fileInTransferIsToldFromTheSelection();

private:
    MainFormFixture fixture;
    QPalette light;
};

void TestRowContrast::initTestCase()
{
    QVERIFY(fixture.setUpProgramFolder());
    light = QApplication::palette();
}

void TestRowContrast::cleanup()
{
    UploadSwitch = false;
    fixture.stop();
    QApplication::setPalette(light);
}

void TestRowContrast::textReadsOnEveryRow_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("result"); // the history row's result; empty for the queue
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("dark");
    const char *rows[][2] = {{"queue", ""},
                             {"history", "v pořádku"},
                             {"history", "chyba přenosu"},
                             {"history", "zastaveno"},
                             {"history", "sent"}};
    for (const auto &[grid, result] : rows)
        for (bool selected : {false, true})
            for (bool dark : {false, true})
                QTest::addRow("%s %s, %s, %s", grid, *result ? result : "file in transfer",
                              selected ? "selected" : "not selected", dark ? "dark" : "light")
                    << QString::fromLatin1(grid) << QString::fromUtf8(result) << selected << dark;
}

void TestRowContrast::textReadsOnEveryRow()
{
    QFETCH(QString, grid);
    QFETCH(QString, result);
    QFETCH(bool, selected);
    QFETCH(bool, dark);
    if (dark)
        QApplication::setPalette(darkPalette());
    QVERIFY(fixture.start());
    QTableView *view;
    if (grid == QLatin1String("queue")) {
        {
            LockHold hold(QueueLock);
            fixture.queueModel()->append(QueueRowOf(Blocks, 1));
            fixture.queueModel()->append(QueueRowOf(QStringLiteral("/tmp/other"), 1));
        }
        // Switched on as the user does (from off, Start / Stop asks nothing):
        // row 1 is the file in transfer.
        fixture.action("ActionUploadSwitch")->trigger();
        QVERIFY(UploadSwitch);
        view = fixture.files();
    } else {
        fixture.showHistoryPage();
        fixture.historyModel()->append(HistoryRowOf(Blocks, Blocks, Blocks, result));
        fixture.historyModel()->append(HistoryRowOf(QStringLiteral("x"), QStringLiteral("x"), QString(), QStringLiteral("x")));
        view = fixture.history();
    }
    // The other row is the current one unless row 1 is selected.
    MainFormFixture::setCurrentRow(view, selected ? 1 : 2);
    view->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(fixture.form.get()));

    const QModelIndex cell = view->model()->index(0, 1);
    QCOMPARE(view->selectionModel()->isRowSelected(0, {}), selected);
    const auto [background, text] = cellColours(view, cell);
    const double ratio = ContrastRatio(background, text);
    QVERIFY2(ratio >= ReadableContrast, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                                       .arg(text.name(), background.name())
                                                       .arg(ratio, 0, 'f', 2)));
}

void TestRowContrast::fileInTransferIsToldFromTheSelection_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestRowContrast::fileInTransferIsToldFromTheSelection()
{
    // The row in transfer and a selected row side by side, as drawn: their
    // colours lie far apart on the colour wheel, whichever blue the scheme
    // selects with.
    QFETCH(bool, dark);
    if (dark)
        QApplication::setPalette(darkPalette());
    QVERIFY(fixture.start());
    {
        LockHold hold(QueueLock);
        fixture.queueModel()->append(QueueRowOf(QStringLiteral("/tmp/sending"), 1));
        fixture.queueModel()->append(QueueRowOf(QStringLiteral("/tmp/selected"), 1));
    }
    fixture.action("ActionUploadSwitch")->trigger();
    QVERIFY(UploadSwitch);
    QTableView *view = fixture.files();
    MainFormFixture::setCurrentRow(view, 2);
    view->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(fixture.form.get()));
    const QColor busy = cellColours(view, view->model()->index(0, 1)).first;
    const QColor selection = cellColours(view, view->model()->index(1, 1)).first;
    const int apart = std::abs(busy.hslHue() - selection.hslHue());
    const int hues = std::min(apart, 360 - apart);
    QVERIFY2(busy.hslSaturation() > 60 && selection.hslSaturation() > 60 && hues >= 90,
             qPrintable(QStringLiteral("%1 and %2: %3 degrees").arg(busy.name(), selection.name()).arg(hues)));
}

QTEST_MAIN(TestRowContrast)
#include "tst_rowcontrast.moc"
