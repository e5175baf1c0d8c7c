// SPDX-License-Identifier: GPL-3.0-or-later

// The main window from the keyboard alone, with real key events sent to
// whatever has the focus: Tab leaves the grids, Ctrl+Tab and Ctrl+PageDown
// switch the pages, the pages' accelerators work in every language, and
// Ctrl+C copies what the page is about.

#include "support/mainformfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTabBar>
#include <QTest>

namespace {

QWidget *focused()
{
    return QApplication::focusWidget();
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(focused(), Qt::Key(key), modifiers);
}

// The accelerator letter of a caption ("&&" is a plain ampersand).
QChar acceleratorOf(QString text)
{
    text.replace(QStringLiteral("&&"), QString());
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(fixture.setUpProgramFolder()); }
    void init();
    void cleanup() { fixture.stop(); }

    void tabLeavesTheGrid_data();
    void tabLeavesTheGrid();
    void pageKeysSwitchPages_data();
    void pageKeysSwitchPages();
    void pageAcceleratorsInEveryLanguage_data();
    void pageAcceleratorsInEveryLanguage();
    void copyKey_data();
    void copyKey();

private:
    QTableView *grid(int page) const { return page == 0 ? fixture.files() : fixture.history(); }

    MainFormFixture fixture;
};

void TestKeyboard::init()
{
    QVERIFY(fixture.start());
    fixture.addFiles(3);
    fixture.addHistory(QStringLiteral("u-u"));
}

void TestKeyboard::tabLeavesTheGrid_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("key");
    QTest::newRow("queue, Tab") << 0 << int(Qt::Key_Tab);
    QTest::newRow("queue, Shift+Tab") << 0 << int(Qt::Key_Backtab);
    QTest::newRow("history, Tab") << 1 << int(Qt::Key_Tab);
    QTest::newRow("history, Shift+Tab") << 1 << int(Qt::Key_Backtab);
}

void TestKeyboard::tabLeavesTheGrid()
{
    QFETCH(int, page);
    QFETCH(int, key);
    fixture.pages()->setCurrentIndex(page);
    QTableView *view = grid(page);
    MainFormFixture::setCurrentRow(view, 2);
    view->setFocus();
    QCOMPARE(focused(), view);

    // The arrows move within the grid and keep the focus there.
    press(Qt::Key_Down);
    QCOMPARE(focused(), view);
    QCOMPARE(view->currentIndex().row(), 2);

    // Tab goes on to another control; the grid's current cell stays.
    press(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QVERIFY2(focused() != view && !view->isAncestorOf(focused()),
             qPrintable(focused() ? focused()->objectName() + QLatin1Char(' ') + focused()->metaObject()->className()
                                  : QStringLiteral("nothing")));
    QCOMPARE(view->currentIndex().row(), 2);
    QCOMPARE(view->currentIndex().column(), 0);

    // And round again to the grid: no control keeps the focus for ever.
    int presses = 1;
    while (focused() != view && presses < 20) {
        press(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        ++presses;
    }
    QCOMPARE(focused(), view);
    QVERIFY(presses >= 2);
}

void TestKeyboard::pageKeysSwitchPages_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+PageDown") << int(Qt::Key_PageDown) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+PageUp") << int(Qt::Key_PageUp) << int(Qt::ControlModifier);
}

void TestKeyboard::pageKeysSwitchPages()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    fixture.files()->setFocus();
    const int queueRow = fixture.files()->currentIndex().row();
    // From the queue to the history and back (two pages: either way round),
    // the focus in the grid of the page shown.
    for (int page : {1, 0, 1}) {
        press(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(fixture.pages()->currentIndex(), page);
        QCOMPARE(focused(), grid(page));
    }
    QCOMPARE(fixture.files()->currentIndex().row(), queueRow);
    // The actions follow the page shown.
    QVERIFY(fixture.action("ActionClearHistory")->isEnabled());
    QVERIFY(!fixture.action("ActionClearFront")->isEnabled());
}

void TestKeyboard::pageAcceleratorsInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("letters"); // the queue page's, the history page's
    QTest::newRow("Czech") << "ActionLangCS" << "fz";
    QTest::newRow("Slovak") << "ActionLangSK" << "fz";
    QTest::newRow("English") << "ActionLangEN" << "qi";
}

void TestKeyboard::pageAcceleratorsInEveryLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, letters);
    fixture.action(language.toLatin1().constData())->trigger();
    QTabBar *tabs = fixture.pages()->tabBar();
    QCOMPARE(QString{acceleratorOf(tabs->tabText(0))} + acceleratorOf(tabs->tabText(1)), letters);
    fixture.files()->setFocus();
    // Alt and the letter, from the grid, show the page and its grid.
    for (int page : {1, 0}) {
        press(Qt::Key_A + (letters.at(page).unicode() - 'a'), Qt::AltModifier);
        QCOMPARE(fixture.pages()->currentIndex(), page);
        QCOMPARE(focused(), grid(page));
    }
}

void TestKeyboard::copyKey_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("row");        // the current row, from 1
    QTest::addColumn<QString>("keys");   // then pressed, a comma between two
    QTest::addColumn<QString>("copied"); // empty: the clipboard is left alone
    QTest::addColumn<QString>("note");   // what the status bar says then
    // The history: rows 2 and 7 have no address.
    QString u[8];
    for (int i = 1; i <= 7; ++i)
        u[i] = MainFormFixture::UrlOf(i) + "\r\n";
    QTest::newRow("queue: the selected path") << 0 << 2 << "" << "/tmp/q2" << "Zkopírována 1 cesta";
    QTest::newRow("queue: two paths") << 0 << 2 << "Shift+Down" << "/tmp/q2\n/tmp/q3" << "Zkopírovány 2 cesty";
    QTest::newRow("history: one address") << 1 << 1 << "" << u[1] << "Zkopírována 1 adresa";
    // Whichever way the rows were picked, the rows without an address are
    // left out and the addresses come in the grid's order.
    const QString five = u[1] + u[3] + u[4] + u[5] + u[6];
    QTest::newRow("history: seven rows picked downwards")
        << 1 << 4 << "Ctrl+Home, Shift+PgDown" << five << "Zkopírováno 5 adres";
    QTest::newRow("history: seven rows picked upwards")
        << 1 << 4 << "Ctrl+End, Shift+PgUp" << five << "Zkopírováno 5 adres";
    QTest::newRow("history: rows picked one by one with Ctrl")
        << 1 << 1 << "Ctrl+Down, Ctrl+Down, Ctrl+Space, Ctrl+Down, Ctrl+Down, Ctrl+Down, Ctrl+Down, Ctrl+Space"
        << u[1] + u[3] << "Zkopírovány 2 adresy";
    QTest::newRow("history: a row without an address") << 1 << 2 << "" << "" << "Žádný z vybraných záznamů nemá URL";
}

void TestKeyboard::copyKey()
{
    QFETCH(int, page);
    QFETCH(int, row);
    QFETCH(QString, keys);
    QFETCH(QString, copied);
    QFETCH(QString, note);
    fixture.addHistory(QStringLiteral("uuu-"));
    fixture.pages()->setCurrentIndex(page);
    QTableView *view = grid(page);
    MainFormFixture::setCurrentRow(view, row);
    view->setFocus();
    for (const QString &key : keys.split(QStringLiteral(", "), Qt::SkipEmptyParts))
        QTest::keySequence(focused(), QKeySequence(key));
    QGuiApplication::clipboard()->setText(QStringLiteral("what was there"));
    // "Zkopírovat URL" is there for the rows picked, whatever the current one holds.
    if (page == 1)
        QCOMPARE(fixture.action("ActionCopyURL")->isEnabled(), !copied.isEmpty());
    press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied.isEmpty() ? QStringLiteral("what was there") : copied);
    QCOMPARE(fixture.child<QLabel>("StatusPanelNote")->text(), note);
    QVERIFY(fixture.child<QLabel>("StatusPanelNote")->isVisible());
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
