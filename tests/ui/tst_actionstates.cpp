// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/dialoganswerer.h"
#include "support/mainformfixture.h"

#include <QItemSelectionModel>

namespace {

// The actions whose state depends on the page and the rows, by a short word.
const std::pair<const char *, const char *> ActionWords[] = {
    {"add", "ActionPridatSoubor"}, {"folder", "ActionPridatAdresar"}, {"remove", "ActionOdstranitSoubor"},
    {"clear", "ActionClearFront"}, {"up", "ActionMoveUp"},           {"down", "ActionMoveDown"},
    {"copy", "ActionCopyURL"},     {"show", "ActionShowURL"},        {"again", "ActionOdeslatZnovu"},
    {"clearhistory", "ActionClearHistory"}};

} // namespace

// Checks which actions are enabled, and what the shortcut keys do, on the queue page and on the
// history page. init() and cleanup() run around each data row, so a row starts with a newly
// started form and fills the queue and the history itself. The first two tests compare states, at
// rest and after a change; the last two press keys and look at the effect.
class TestActionStates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(fixture.setUpProgramFolder()); }
    void init() { QVERIFY(fixture.start()); }
    void cleanup() { fixture.stop(); }

    void statesByPageQueueAndHistory_data();
    void statesByPageQueueAndHistory();
    void statesFollowChangesOfTheRows_data();
    void statesFollowChangesOfTheRows();
    void queueKeysDoNothingOnTheHistoryPage_data();
    void queueKeysDoNothingOnTheHistoryPage();
    void startStopAndSettingsKeysOnBothPages_data();
    void startStopAndSettingsKeysOnBothPages();

private:
    QString enabledWords() const;

    MainFormFixture fixture;
};

// The words come in the order of ActionWords, so an expected string has to list them in that
// order: with add, folder and clear enabled the result is "add folder clear".
QString TestActionStates::enabledWords() const
{
    QStringList on;
    for (const auto &[word, name] : ActionWords)
        if (fixture.action(name)->isEnabled())
            on << QString::fromLatin1(word);
    return on.join(QLatin1Char(' '));
}

// In "history" a letter stands for a row: u has an address, - has none. With "u-u", historyRow 1
// expects "copy show clearhistory", while historyRow 2 lands on the - and expects "show again
// clearhistory".
void TestActionStates::statesByPageQueueAndHistory_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("queueRow"); // current rows, from 1
    QTest::addColumn<QString>("history");
    QTest::addColumn<int>("historyRow");
    QTest::addColumn<bool>("historyPage");
    QTest::addColumn<QString>("enabled");
    // Row 1 does not exist in an empty queue, so remove, up and down are expected off, while clear
    // stays on.
    QTest::newRow("queue page, empty queue") << 0 << 1 << "" << 1 << false << "add folder clear";
    QTest::newRow("queue page, one file") << 1 << 1 << "u" << 1 << false << "add folder remove clear";
    // The current history row has an address, yet copy is expected off because the queue page is
    // shown. Row 1 of 2 can go down but not up.
    QTest::newRow("queue page, addresses in the history") << 2 << 1 << "uu" << 1 << false
                                                          << "add folder remove clear down";
    QTest::newRow("queue page, last of three") << 3 << 3 << "" << 1 << false << "add folder remove clear up";
    QTest::newRow("history page, empty history") << 0 << 1 << "" << 1 << true << "show clearhistory";
    QTest::newRow("history page, current row has an address") << 3 << 2 << "u-u" << 1 << true
                                                              << "copy show clearhistory";
    QTest::newRow("history page, current row failed") << 3 << 2 << "u-u" << 2 << true << "show again clearhistory";
    QTest::newRow("history page, last row has an address") << 0 << 1 << "u-u" << 3 << true
                                                           << "copy show clearhistory";
    QTest::newRow("history page, no address at all") << 1 << 1 << "---" << 2 << true << "show again clearhistory";
}

void TestActionStates::statesByPageQueueAndHistory()
{
    QFETCH(int, files);
    QFETCH(int, queueRow);
    QFETCH(QString, history);
    QFETCH(int, historyRow);
    QFETCH(bool, historyPage);
    QFETCH(QString, enabled);
    fixture.addFiles(files);
    fixture.addHistory(history);
    // Both grids get a current row whichever page is shown, so a state taken from the hidden grid
    // shows up as a wrong word. With row 2 of 3 files current behind the history page, remove, up
    // and down must still be off.
    MainFormFixture::setCurrentRow(fixture.files(), queueRow);
    MainFormFixture::setCurrentRow(fixture.history(), historyRow);
    if (historyPage)
        fixture.showHistoryPage();

    QCOMPARE(enabledWords(), enabled);
    // These actions are not in ActionWords, so enabledWords() says nothing about them; they have
    // to be enabled in every data row.
    for (const char *always : {"ActionUploadSwitch", "ActionSetup", "ActionShutdownAfter", "ActionAbout",
                               "ActionLangSystem", "ActionLangCS", "ActionLangSK", "ActionLangEN", "FileExit"})
        QVERIFY2(fixture.action(always)->isEnabled(), always);
}

// "change" is a phrase that the test turns into an action, starting from row 1 of the shown grid.
// In each row "before" and "after" differ, so a change that has no effect fails.
void TestActionStates::statesFollowChangesOfTheRows_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("history");
    QTest::addColumn<bool>("historyPage");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    QTest::newRow("queue row moved by the cursor key") << 3 << "" << false << "key down" << "ActionMoveUp" << false
                                                       << true;
    QTest::newRow("file added") << 1 << "" << false << "add file" << "ActionMoveDown" << false << true;
    // The current row stays at 1, but it becomes the last one once file 2 is gone, so moving down
    // must be switched off without any move of the cursor.
    QTest::newRow("file below removed") << 2 << "" << false << "remove file 2" << "ActionMoveDown" << true << false;
    QTest::newRow("sent file removed") << 1 << "" << false << "remove file 1" << "ActionOdstranitSoubor" << true
                                       << false;
    QTest::newRow("history row appended") << 0 << "" << true << "append row" << "ActionCopyURL" << false << true;
    // Row 1 of "u-" has an address and row 2 has none, so the Down key has to switch copying off.
    QTest::newRow("history row moved by the cursor key") << 0 << "u-" << true << "key down" << "ActionCopyURL"
                                                         << true << false;
    QTest::newRow("history row clicked") << 0 << "-u" << true << "click row 2" << "ActionCopyURL" << false << true;
    QTest::newRow("history cleared") << 0 << "u" << true << "clear history" << "ActionCopyURL" << true << false;
    // The whole history selected, the current row staying where it was.
    QTest::newRow("history selected whole") << 0 << "u-" << true << "select all" << "ActionOdeslatZnovu" << false
                                            << true;
}

void TestActionStates::statesFollowChangesOfTheRows()
{
    QFETCH(int, files);
    QFETCH(QString, history);
    QFETCH(bool, historyPage);
    QFETCH(QString, change);
    QFETCH(QString, action);
    QFETCH(bool, before);
    QFETCH(bool, after);
    fixture.addFiles(files);
    fixture.addHistory(history);
    if (historyPage)
        fixture.showHistoryPage();
    QTableView *grid = historyPage ? fixture.history() : fixture.files();
    MainFormFixture::setCurrentRow(grid, 1);
    grid->setFocus();
    QAction *watched = fixture.action(qPrintable(action));
    // Without this check a state that already had its final value would pass the comparison at the
    // end at once.
    QCOMPARE(watched->isEnabled(), before);

    DialogAnswerer answers;
    // A phrase that matches no branch changes nothing, and the row then fails at the last
    // comparison of the state.
    if (change == QLatin1String("key down")) {
        QTest::keyClick(grid, Qt::Key_Down);
    } else if (change == QLatin1String("add file")) {
        fixture.addFiles(1);
    } else if (change.startsWith(QLatin1String("remove file"))) {
        // The lock covers the change of the queue only; it is released at the end of this branch,
        // before the wait below runs the event loop.
        LockHold hold(QueueLock);
        // The last character is the file's number, counted from 1: "remove file 2" removes index
        // 1. It is read as a single digit, so numbers above 9 do not work here.
        fixture.queueModel()->removeAt(change.back().digitValue() - 1);
    } else if (change == QLatin1String("append row")) {
        fixture.addHistory(QStringLiteral("u"));
    } else if (change == QLatin1String("click row 2")) {
        // Index (1, 1) is the second row and second column. visualRect() gives viewport
        // coordinates, so the click is sent to the viewport and not to the grid.
        const QRect cell = grid->visualRect(grid->model()->index(1, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    } else if (change == QLatin1String("select all")) {
        QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
        // The current row is still the first, which has an address, so it cannot be what enables
        // sending again; that has to come from the selected second row, which has none.
        QCOMPARE(grid->currentIndex().row(), 0);
    } else if (change == QLatin1String("clear history")) {
        // The answer is queued first, because a question that comes up inside trigger() would hold
        // that call until it is answered.
        answers.thenClick(QMessageBox::Yes);
        fixture.action("ActionClearHistory")->trigger();
    }
    // A press in a grid recomputes the states once the grid has handled it.
    QTRY_COMPARE(watched->isEnabled(), after);
    QCOMPARE(answers.unexpected, 0);
}

// Keys and modifiers are stored as plain int columns and turned back into Qt types where the key
// is pressed.
void TestActionStates::queueKeysDoNothingOnTheHistoryPage_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Insert") << int(Qt::Key_Insert) << int(Qt::NoModifier);
    QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+D") << int(Qt::Key_D) << int(Qt::ControlModifier);
}

// The key is pressed twice: first on the queue page, to show that it has an effect at all, then on
// the history page of a new form. Without the first half a key bound to nothing would pass.
void TestActionStates::queueKeysDoNothingOnTheHistoryPage()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    fixture.addFiles(3);
    fixture.addHistory(QStringLiteral("uu"));
    MainFormFixture::setCurrentRow(fixture.files(), 2);
    DialogAnswerer answers;
    // Events are processed after the key so that work it has queued is done before the checks look
    // at the result.
    auto press = [&](QWidget *target) {
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCoreApplication::processEvents();
    };

    // On the queue page the key does its work (a dialog, a question or a
    // changed queue); every dialog is refused.
    fixture.files()->setFocus();
    press(fixture.files());
    // A refused dialog can leave the queue at "1 2 3", so a dialog having been shown counts as an
    // effect too.
    QVERIFY2(!answers.shown.isEmpty() || fixture.queueText() != QLatin1String("1 2 3"), "the key did nothing");

    // On the history page it does nothing at all.
    fixture.stop();
    // The first press may have changed the queue, so the form is started again and filled with the
    // same files and history.
    QVERIFY(fixture.start());
    fixture.addFiles(3);
    fixture.addHistory(QStringLiteral("uu"));
    // Row 2 is current in the hidden queue, so a key that wrongly reached it would have a file to
    // act on, with one above and one below.
    MainFormFixture::setCurrentRow(fixture.files(), 2);
    fixture.showHistoryPage();
    fixture.history()->setFocus();
    // The same answerer serves both halves; its list is emptied so that only dialogs of the
    // history page are counted.
    answers.shown.clear();
    press(fixture.history());
    QCOMPARE(answers.shown, QStringList());
    QCOMPARE(fixture.queueText(), QStringLiteral("1 2 3"));
    QCOMPARE(fixture.historyModel()->count(), 2);
    QCOMPARE(fixture.pages()->currentIndex(), 1);
}

void TestActionStates::startStopAndSettingsKeysOnBothPages_data()
{
    QTest::addColumn<bool>("historyPage");
    QTest::newRow("queue page") << false;
    QTest::newRow("history page") << true;
}

// F5 must turn uploading on and then off again, and F4 must open the settings, whichever grid has
// the focus. The second F5 also leaves UploadSwitch off for the next row.
void TestActionStates::startStopAndSettingsKeysOnBothPages()
{
    QFETCH(bool, historyPage);
    if (historyPage)
        fixture.showHistoryPage();
    QTableView *grid = historyPage ? fixture.history() : fixture.files();
    grid->setFocus();
    DialogAnswerer answers;

    QTest::keyClick(grid, Qt::Key_F5); // an empty queue: on without a question
    QVERIFY(UploadSwitch);
    QTest::keyClick(grid, Qt::Key_F5);
    QVERIFY(!UploadSwitch);

    // The handler is queued before F4, since a modal dialog would hold the key press until
    // something closes it.
    answers.then([&](QDialog *dialog) { dialog->reject(); });
    QTest::keyClick(grid, Qt::Key_F4);
    // The title is compared in Czech, so this holds only while the form runs in that language.
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Parcelo Uploader - Nastavení")});
    QCOMPARE(answers.unexpected, 0);
    // Both end with the focus on the grid of the page shown.
    QCOMPARE(fixture.form->focusWidget(), grid);
    QCOMPARE(fixture.pages()->currentIndex(), historyPage ? 1 : 0);
}

// The moc output is included below because the Q_OBJECT class is defined in a .cpp file; its
// meta-object code has to be compiled together with it.
QTEST_MAIN(TestActionStates)
#include "tst_actionstates.moc"
