// SPDX-License-Identifier: GPL-3.0-or-later

// What the user does with the rows of the grids besides editing the queue,
// with real keys and mouse events: the popups where they are asked for,
// double clicks, copying paths, opening folders and addresses, removing
// rows of the history, and the questions that delete something, which
// answer No to Enter and Escape alike. On a session bus of the test's own,
// where a file manager is put when a test wants one.

#include "app/session.h"
#include "core/definitions.h"
#include "core/filepath.h"
#include "support/dialoganswerer.h"
#include "support/filemanagermock.h"
#include "support/mainformfixture.h"
#include "support/testfiles.h"
#include "ui/settingsexchange.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

// What the desktop was asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class TestRowActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void popupWhereItIsAskedFor_data();
    void popupWhereItIsAskedFor();
    void queuePopupFromTheKeyboard();
    void foldersShownInTheFileManager_data();
    void foldersShownInTheFileManager();
    void doubleClicks();
    void historyPopupFromTheKeyboard();
    void manyAddressesAskFirst();
    void questionsThatDeleteDefaultToNo_data();
    void questionsThatDeleteDefaultToNo();

private:
    QTableView *grid(int page) const { return page == 0 ? fixture.files() : fixture.history(); }
    QMenu *popup(int page) const
    {
        return fixture.child<QMenu>(page == 0 ? "PopupMenuGridFiles" : "PopupMenuGridHistory");
    }
    QPoint centreOf(int page, int row) const
    {
        return grid(page)->visualRect(grid(page)->model()->index(row - 1, 1)).center();
    }
    QList<int> selectedRows(int page) const;
    // The press and release of the first click, then the second as the
    // toolkit reports it.
    void doubleClick(int page, int row) const
    {
        QTest::mouseClick(grid(page)->viewport(), Qt::LeftButton, {}, centreOf(page, row));
        QTest::mouseDClick(grid(page)->viewport(), Qt::LeftButton, {}, centreOf(page, row));
    }
    void pressInWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Opens the page's popup with Shift+F10 and chooses an entry by its
    // underlined letter.
    void chooseFromPopup(int page, Qt::Key letter);
    QString note() const { return fixture.child<QLabel>("StatusPanelNote")->text(); }

    MainFormFixture fixture;
    UrlRecorder recorder;
};

void TestRowActions::initTestCase()
{
    QVERIFY(fixture.setUpProgramFolder());
    // Nothing is really opened: the desktop's handlers are the recorder.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
}

void TestRowActions::cleanupTestCase()
{
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TestRowActions::init()
{
    QVERIFY(fixture.start());
    fixture.addFiles(3);
    fixture.addHistory(QStringLiteral("u-u"));
    recorder.opened.clear();
}

void TestRowActions::cleanup()
{
    for (int page : {0, 1})
        popup(page)->close();
    fixture.stop();
}

QList<int> TestRowActions::selectedRows(int page) const
{
    QList<int> rows;
    for (const QModelIndex &index : grid(page)->selectionModel()->selectedRows())
        rows << index.row() + 1;
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TestRowActions::pressInWindow(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Through the window, as the windowing system delivers keys: the
    // shortcuts and the popup's key work as on a desktop.
    QTest::keyClick(fixture.form->windowHandle(), key, modifiers);
}

void TestRowActions::chooseFromPopup(int page, Qt::Key letter)
{
    // After a box, as a desktop gives the window back its activation.
    if (!fixture.form->isActiveWindow()) {
        fixture.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fixture.form.get()));
    }
    grid(page)->setFocus();
    pressInWindow(Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(popup(page)->isVisible());
    QTest::keyClick(popup(page), letter);
    QTRY_VERIFY(!popup(page)->isVisible());
}

void TestRowActions::popupWhereItIsAskedFor_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<int>>("selected"); // the rows picked once the popup shows
    for (int page : {0, 1}) {
        const char *name = page == 0 ? "queue" : "history";
        QTest::addRow("%s: Shift+F10", name) << page << "Shift+F10" << QList<int>{2, 3};
        QTest::addRow("%s: the Menu key", name) << page << "Menu" << QList<int>{2, 3};
        QTest::addRow("%s: a right click on a picked row", name) << page << "right click 2" << QList<int>{2, 3};
        QTest::addRow("%s: a right click on another row", name) << page << "right click 1" << QList<int>{1};
    }
}

// From the keyboard at the current row, from the mouse at the pointer; a
// right click keeps the rows picked when it is on one of them.
void TestRowActions::popupWhereItIsAskedFor()
{
    QFETCH(int, page);
    QFETCH(QString, how);
    QFETCH(QList<int>, selected);
    fixture.pages()->setCurrentIndex(page);
    QTableView *view = grid(page);
    MainFormFixture::setCurrentRow(view, 2);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QWidget *viewport = view->viewport();
    QPoint expected;
    if (how.startsWith(QLatin1String("right click"))) {
        const QPoint at = centreOf(page, how.section(QLatin1Char(' '), 2).toInt());
        // What the windowing system makes of a press of the right button.
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent asked(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &asked);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        expected = viewport->mapToGlobal(at);
    } else {
        view->setFocus();
        if (how == QLatin1String("Menu")) {
            // What the X11 platform makes of the Menu key: a request at the
            // pointer, wherever it is, for the widget with the focus.
            const QPoint pointer = viewport->mapToGlobal(QPoint(5, 5));
            QContextMenuEvent asked(QContextMenuEvent::Keyboard, viewport->mapFromGlobal(pointer), pointer);
            QApplication::sendEvent(view, &asked);
        } else {
            pressInWindow(Qt::Key_F10, Qt::ShiftModifier);
        }
        // Below the current row, at the start of its cell.
        const QRect cell = view->visualRect(view->currentIndex());
        expected = viewport->mapToGlobal(QPoint(cell.left(), cell.bottom()));
    }
    QTRY_VERIFY(popup(page)->isVisible());
    QCOMPARE(popup(page)->pos(), expected);
    QCOMPARE(selectedRows(page), selected);
}

// The queue's popup with its letters: paths copied, files put last.
void TestRowActions::queuePopupFromTheKeyboard()
{
    QTableView *files = fixture.files();
    MainFormFixture::setCurrentRow(files, 1);
    QTest::keyClick(files, Qt::Key_Down, Qt::ShiftModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    chooseFromPopup(0, Qt::Key_C);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/tmp/q1\n/tmp/q2"));
    QCOMPARE(note(), QStringLiteral("Zkopírovány 2 cesty"));
    // "Odložit": both to the end, still picked.
    chooseFromPopup(0, Qt::Key_L);
    QCOMPARE(fixture.queueText(), QStringLiteral("3 1 2"));
    QCOMPARE(selectedRows(0), (QList<int>{2, 3}));
    // Ctrl+Shift+C copies the paths without the popup, on either page.
    MainFormFixture::setCurrentRow(files, 1);
    QTest::keyClick(files, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/tmp/q3"));
    fixture.pages()->setCurrentIndex(1);
    MainFormFixture::setCurrentRow(fixture.history(), 2);
    QTest::keyClick(fixture.history(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/tmp/h2"));
    QCOMPARE(note(), QStringLiteral("Zkopírována 1 cesta"));
}

void TestRowActions::foldersShownInTheFileManager_data()
{
    QTest::addColumn<bool>("fileManager");
    QTest::newRow("a file manager on the bus") << true;
    QTest::newRow("none: the desktop opens the folder") << false;
}

// "Otevřít složku": the file manager shows the files picked in their folder;
// without one the folder is opened as the desktop opens any.
void TestRowActions::foldersShownInTheFileManager()
{
    QFETCH(bool, fileManager);
    std::unique_ptr<FileManagerMock> manager;
    if (fileManager) {
        manager = std::make_unique<FileManagerMock>();
        QVERIFY(manager->start());
    }
    fixture.addFiles(1);
    {
        // A name that is not UTF-8 goes as its bytes.
        LockHold hold(QueueLock);
        fixture.queueModel()->append(QueueRowOf(PathFromBytes("/tmp/lat1-\xe9.txt"), 1));
    }
    QTableView *files = fixture.files();
    MainFormFixture::setCurrentRow(files, 2);
    QTest::keyClick(files, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(files, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(files, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(files, Qt::Key_Space, Qt::ControlModifier);
    chooseFromPopup(0, Qt::Key_S);
    if (fileManager) {
        QTRY_COMPARE(manager->shownItems().size(), 1);
        QCOMPARE(manager->shownItems().first(),
                 (QStringList{QStringLiteral("file:///tmp/q2"), QStringLiteral("file:///tmp/lat1-%E9.txt")}));
        QVERIFY(recorder.opened.isEmpty());
    } else {
        // Both lie in one folder: it opens once.
        QTRY_COMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("file:///tmp"))});
    }
}

// A double click opens what the row leads to: a queued file's folder, a
// sent file's address; a row without an address opens nothing.
void TestRowActions::doubleClicks()
{
    FileManagerMock manager;
    QVERIFY(manager.start());
    doubleClick(0, 3);
    QTRY_COMPARE(manager.shownItems(), QList<QStringList>{{QStringLiteral("file:///tmp/q3")}});

    fixture.showHistoryPage();
    doubleClick(1, 2);
    doubleClick(1, 3);
    QTRY_COMPARE(recorder.opened, QList<QUrl>{QUrl(MainFormFixture::UrlOf(3))});
    QCOMPARE(manager.shownItems().size(), 1);
}

// The history's popup with its letters: addresses opened, paths copied,
// rows removed after a question whose Enter answers No.
void TestRowActions::historyPopupFromTheKeyboard()
{
    fixture.showHistoryPage();
    QTableView *rows = fixture.history();
    MainFormFixture::setCurrentRow(rows, 1);
    QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
    chooseFromPopup(1, Qt::Key_P);
    QCOMPARE(recorder.opened, (QList<QUrl>{QUrl(MainFormFixture::UrlOf(1)), QUrl(MainFormFixture::UrlOf(3))}));

    chooseFromPopup(1, Qt::Key_C);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/tmp/h1\n/tmp/h2\n/tmp/h3"));
    QCOMPARE(note(), QStringLiteral("Zkopírovány 3 cesty"));

    DialogAnswerer answers;
    QMessageBox::StandardButton focused = QMessageBox::NoButton;
    answers.then(DialogAnswerer::press(Qt::Key_Return, &focused));
    chooseFromPopup(1, Qt::Key_O);
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Chcete smazat 3 záznamy o přenosu?")});
    QCOMPARE(focused, QMessageBox::No);
    QCOMPARE(fixture.historyModel()->count(), 3);
    // Rows 1 and 3, picked with Ctrl, go when the answer is Yes.
    MainFormFixture::setCurrentRow(rows, 1);
    QTest::keyClick(rows, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(rows, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(rows, Qt::Key_Space, Qt::ControlModifier);
    answers.thenClick(QMessageBox::Yes);
    chooseFromPopup(1, Qt::Key_O);
    QCOMPARE(answers.shown.last(), QStringLiteral("Chcete smazat 2 záznamy o přenosu?"));
    QCOMPARE(fixture.historyModel()->count(), 1);
    QCOMPARE(fixture.historyModel()->row(0).File.toString(), QStringLiteral("/tmp/h2"));
    QCOMPARE(int(HistoryCount), 1);
    QCOMPARE(answers.unexpected, 0);
}

// Opening a long selection in the browser asks first.
void TestRowActions::manyAddressesAskFirst()
{
    fixture.addHistory(QStringLiteral("uuuuu"));
    fixture.showHistoryPage();
    QTableView *rows = fixture.history();
    MainFormFixture::setCurrentRow(rows, 1);
    QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
    DialogAnswerer answers;
    answers.thenClick(QMessageBox::No).thenClick(QMessageBox::Yes);
    chooseFromPopup(1, Qt::Key_P);
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Chcete otevřít 7 adres v prohlížeči?")});
    QVERIFY(recorder.opened.isEmpty());
    chooseFromPopup(1, Qt::Key_P);
    QCOMPARE(recorder.opened.size(), 7);
    QCOMPARE(recorder.opened.last(), QUrl(MainFormFixture::UrlOf(8)));
    QCOMPARE(answers.unexpected, 0);
}

void TestRowActions::questionsThatDeleteDefaultToNo_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("key");
    for (const char *question : {"clear the queue", "clear the history", "remove history rows",
                                 "replace an exported file", "discard the settings typed"})
        for (const auto &[key, name] : {std::pair{Qt::Key_Return, "Enter"}, std::pair{Qt::Key_Escape, "Escape"}})
            QTest::addRow("%s, %s", question, name) << QString::fromLatin1(question) << int(key);
}

// Whatever deletes asks first with "Ne" focused: Enter answers No, and so
// does Escape; nothing is lost.
void TestRowActions::questionsThatDeleteDefaultToNo()
{
    QFETCH(QString, question);
    QFETCH(int, key);
    DialogAnswerer answers;
    QMessageBox::StandardButton focused = QMessageBox::NoButton;
    const DialogAnswerer::Action answer = DialogAnswerer::press(Qt::Key(key), &focused);
    std::function<bool()> unchanged;
    if (question == QLatin1String("clear the queue")) {
        answers.then(answer);
        fixture.files()->setFocus();
        QTest::keyClick(fixture.files(), Qt::Key_Delete, Qt::ControlModifier);
        unchanged = [this] { return fixture.queueText() == QLatin1String("1 2 3"); };
    } else if (question == QLatin1String("clear the history")) {
        fixture.showHistoryPage();
        answers.then(answer);
        fixture.action("ActionClearHistory")->trigger();
        unchanged = [this] { return fixture.historyModel()->count() == 3; };
    } else if (question == QLatin1String("remove history rows")) {
        fixture.showHistoryPage();
        MainFormFixture::setCurrentRow(fixture.history(), 2);
        answers.then(answer);
        fixture.action("ActionOdstranitZaznam")->trigger();
        unchanged = [this] { return fixture.historyModel()->count() == 3; };
    } else if (question == QLatin1String("replace an exported file")) {
        const QString path = fixture.programFile(QStringLiteral("záznam.csv"));
        QVERIFY(WriteFileContents(path, "kept"));
        answers.then(answer);
        QVERIFY(!TMainForm::TestAccess::session(*fixture.form).exportHistory(path));
        unchanged = [path] { return FileContents(path) == "kept"; };
    } else {
        // Typed into the settings, then Escape: the question; the dialog
        // stays with what was typed, and Zrušit closes it.
        QString kept;
        answers
            .then([&](QDialog *dialog) {
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("LabeledEditUser"));
                name->setFocus();
                QTest::keyClicks(name, QStringLiteral("jan"));
                QTest::keyClick(name, Qt::Key_Escape);
                kept = name->text();
                dialog->findChild<QPushButton *>(QStringLiteral("ButtonCancel"))->click();
            })
            .then(answer);
        QVERIFY(!ExchangeSettings(fixture.form.get()));
        unchanged = [kept] { return kept == QLatin1String("jan"); };
    }
    QCOMPARE(answers.shown.size(), question.startsWith(QLatin1String("discard")) ? 2 : 1);
    QCOMPARE(focused, QMessageBox::No);
    QVERIFY(unchanged());
    QCOMPARE(answers.unexpected, 0);
}

QTEST_MAIN(TestRowActions)
#include "tst_rowactions.moc"
