// SPDX-License-Identifier: GPL-3.0-or-later

#include "checks/version.h"
#include "core/definitions.h"
#include "core/filepath.h"
#include "core/queueeditor.h"
#include "core/queuemodel.h"
#include "core/uithreadcall.h"
#include "support/addquestion.h"
#include "support/dialoganswerer.h"
#include "support/mainformaccess.h"
#include "support/namedchild.h"
#include "support/testfiles.h"
#include "ui/mainform.h"
#include "ui/queuedelegate.h"
#include "ui/queuegrid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QMimeData>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Compared letter for letter with the text of the box, so a change to the program's wording has to
// be made here too.
const QString BusyWarning = QStringLiteral("S přenášeným souborem nelze manipulovat.");

// Each channel may differ by up to the tolerance, the limit included; alpha is not looked at. With
// tolerance 1, a red of 170 is near 171 but not 172.
bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The colours the grid is given, all far apart.
const QColor BaseColor(255, 255, 255);
// Plain text is pure red and selected text pure green. busyRowColours can therefore tell them
// apart by the stronger channel, even where smoothing has mixed them with the background.
const QColor TextColor(200, 0, 0);
const QColor HighlightColor(0, 0, 140);
const QColor HighlightedTextColor(0, 200, 0);
const QColor ButtonColor(170, 170, 90);

} // namespace

// Each test row gets a new TMainForm without a worker, while UploadSwitch, QueueCount and
// TransferInProgress are globals that outlive it and are reset around it. Rows count from 1 in the
// data tables and helpers, but from 0 in the model and in QueueEditor, hence the many "row - 1".
class TestQueueView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void removeRows_data();
    void removeRows();
    void removingPastTheLastFileChangesNothing();
    void claimedRowsStayWhereTheyAre_data();
    void claimedRowsStayWhereTheyAre();
    void moveRows_data();
    void moveRows();
    void clearAsksFirstAndSwitchesOff();
    void addFilesDialog();
    void addFolderDialog();
    void busyRowColours_data();
    void busyRowColours();
    void dropsOfLocalFiles_data();
    void dropsOfLocalFiles();
    void dropsOnlyOnTheQueueOnceCreated();
    void rowPositionsStayRightAfterRemovals();
    void failedSaveAtCloseKeepsTheWindowOpen();
    void severalRowsWithKeysAndMouse_data();
    void severalRowsWithKeysAndMouse();
    void rowsDraggedToANewPlace_data();
    void rowsDraggedToANewPlace();
    void filesDroppedAtTheLine_data();
    void filesDroppedAtTheLine();

private:
    // The widgets are looked up by name on every call and not kept, since the form is replaced for
    // each test row.
    template <typename T> T *child(const char *name) const { return NamedChild<T>(form.get(), name); }
    QTableView *grid() const { return child<QTableView>("GridFiles"); }
    QTabWidget *pages() const { return child<QTabWidget>("MainPageControl"); }
    QueueModel *queue() const { return &QueueOf(*form); }
    // Runs the action as its key or menu item would, on whichever page is
    // shown: enabled first where the page's state disables it.
    void run(const char *action) const
    {
        // trigger() does nothing on a disabled action. Enabling it first lets a test such as "up
        // from row 1 does nothing" reach the handler and check its own refusal.
        child<QAction>(action)->setEnabled(true);
        child<QAction>(action)->trigger();
    }
    // %1 in the name becomes 1 to n. A name without it, like "/tmp/new", is meant for a single
    // file.
    void addFiles(int n, const QString &name = QStringLiteral("/tmp/f%1"));
    QString filesAsText() const; // "1 3 4": the numbers in the names of the queued files
    QString make(const QString &relative) const;
    // The centre of a cell of a row (from 1) in the grid's viewport.
    QPoint centreOf(int row, int column = 1) const
    {
        return grid()->visualRect(queue()->index(row - 1, column)).center();
    }
    // What the user does, in order: "click 2", "shift-click 4",
    // "ctrl-click 3", or keys ("Shift+Down", "Del"), a comma between two.
    void act(const QString &script);
    QList<int> selectedRows() const;
    void setCurrentRow(int row)
    {
        // The whole row is selected along with the current cell, as the actions work on picked
        // rows. Row 1 can be set even in an empty queue, because the model then shows one blank
        // row.
        grid()->selectionModel()->setCurrentIndex(queue()->index(row - 1, 1),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Without a current index row() is -1, so this gives 0.
    int currentRow() const { return grid()->currentIndex().row() + 1; }

    // "home" lasts for the whole run and "scratch" for one test row. The form is declared last and
    // so is destroyed before the folders its files lie in.
    QTemporaryDir home;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<TMainForm> form;
};

void TestQueueView::initTestCase()
{
    QVERIFY(home.isValid());
    // The program folder and the documents folder of these tests.
    qputenv("PARCELO_UPLOADER_HOME", QFile::encodeName(home.filePath(QStringLiteral("program"))));
    qputenv("HOME", QFile::encodeName(home.path()));
    // XDG_CONFIG_HOME takes precedence over the configuration folder below HOME. A value inherited
    // from the desktop would lead out of the temporary home.
    qunsetenv("XDG_CONFIG_HOME");
    // addFolderDialog expects its file dialog to start in this folder, so it has to exist.
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Documents"))));
}

void TestQueueView::init()
{
    // A files.dat or log.dat saved by an earlier test would otherwise still be there when the new
    // form is created.
    QDir(home.filePath(QStringLiteral("program"))).removeRecursively();
    scratch = std::make_unique<QTemporaryDir>();
    ResetProgramState();
    OpenUiThreadCalls();
    // The rows here are made up and sending is switched on by hand: no
    // worker may try to send them (tst_threadupload tests the worker).
    MainFormSetup setup;
    setup.UploadWorker = false;
    form = std::make_unique<TMainForm>(std::move(setup));
    form->FormCreate();
    form->show();
    // Clicks, pictures and cell rectangles need a window that is laid out and on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestQueueView::cleanup()
{
    // Qt Test runs this after a failed test as well, so a flag left on cannot reach the next one.
    // The form goes before the scratch folder, and the program's state is reset once the form no
    // longer exists.
    TransferInProgress = false;
    form.reset();
    scratch.reset();
    ResetProgramState();
}

void TestQueueView::addFiles(int n, const QString &name)
{
    // The rows are appended with QueueLock held; the hold ends with the function, before the
    // caller triggers any action.
    LockHold hold(QueueLock);
    for (int i = 1; i <= n; ++i)
        queue()->append(QueueRowOf(name.arg(i), 1));
}

QString TestQueueView::filesAsText() const
{
    QStringList numbers;
    const QueueModel *queue = this->queue();
    // The first six characters, "/tmp/f", are cut off: "/tmp/f3" becomes "3". This fits the
    // default names of addFiles.
    for (int i = 0; i < queue->count(); ++i)
        numbers.append(queue->row(i).File.toString().mid(6));
    return numbers.join(QLatin1Char(' '));
}

QString TestQueueView::make(const QString &relative) const
{
    return MakeFile(scratch->filePath(relative));
}

void TestQueueView::removeRows_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<bool>("warned");
    // "row" is the current row from 1, "remaining" is what filesAsText gives afterwards, and
    // "warned" says whether the busy warning has to appear.
    QTest::newRow("the only file") << 1 << 1 << false << "" << false;
    QTest::newRow("row 3 of 5") << 5 << 3 << false << "1 2 4 5" << false;
    QTest::newRow("the last of several") << 3 << 3 << false << "1 2" << false;
    QTest::newRow("the empty row of an empty queue") << 0 << 1 << false << "" << false;
    QTest::newRow("row 1 while not sending") << 3 << 1 << false << "2 3" << false;
    // With the switch on, row 1 counts as the file being sent although no worker runs. Removing it
    // gives the warning and leaves "1 2 3"; removing row 2 leaves "1 3".
    QTest::newRow("row 1 while sending") << 3 << 1 << true << "1 2 3" << true;
    QTest::newRow("row 2 while sending") << 3 << 2 << true << "1 3" << false;
    QTest::newRow("row 1 while sending, one file") << 1 << 1 << true << "1" << true;
}

void TestQueueView::removeRows()
{
    QFETCH(int, files);
    QFETCH(int, row);
    QFETCH(bool, switchOn);
    QFETCH(QString, remaining);
    QFETCH(bool, warned);
    addFiles(files);
    UploadSwitch = switchOn;
    setCurrentRow(row);
    // The other page is shown first, so the checks on page and focus at the end prove that the
    // action itself brings the queue forward.
    pages()->setCurrentIndex(1);

    DialogAnswerer answers;
    // The click is set up before the action runs, because the warning box holds the call until it
    // is answered.
    if (warned)
        answers.thenClick(QMessageBox::Ok);
    run("ActionOdstranitSoubor");

    QCOMPARE(answers.shown, warned ? QStringList{BusyWarning} : QStringList{});
    QCOMPARE(filesAsText(), remaining);
    const QueueModel *queue = this->queue();
    // QueueCount is a separate counter and has to stay in step with the model. rowCount() is at
    // least 1, as an empty queue shows one blank row.
    QCOMPARE(QueueCount.load(), queue->count());
    QCOMPARE(queue->rowCount(), std::max(1, queue->count()));
    // Column 0 shows the position, so the rows behind a removed one are renumbered. With "row 3 of
    // 5" the files left are 1 2 4 5 but their numbers read 1 to 4. The blank row has no number.
    for (int i = 0; i < queue->rowCount(); ++i)
        QCOMPARE(queue->data(queue->index(i, 0)).toString(), queue->count() ? QString::number(i + 1) : QString());
    if (!queue->count()) {
        QCOMPARE(queue->data(queue->index(0, 1)).toString(), QString());
        QCOMPARE(queue->data(queue->index(0, 2)).toString(), QString());
    }
    // It ends on the queue page, in the queue grid.
    QCOMPARE(pages()->currentIndex(), 0);
    // focusWidget() names the form's focused child even while the window is not the active one,
    // unlike hasFocus().
    QCOMPARE(form->focusWidget(), grid());

    // The next file is numbered after the rows left.
    addFiles(1, QStringLiteral("/tmp/new"));
    // After "row 3 of 5" four files are left, so the new one has to show 5.
    QCOMPARE(queue->data(queue->index(queue->count() - 1, 0)).toString(), QString::number(queue->count()));
    QCOMPARE(answers.unexpected, 0);
}

void TestQueueView::removingPastTheLastFileChangesNothing()
{
    // No current row of the grid lies there; the rule guards every caller.
    addFiles(2);
    QueueEditor editor(*queue());
    DialogAnswerer answers;
    LockHold hold(QueueLock);
    // The editor is called directly, because the grid cannot offer row 3 of a queue of two. The
    // call has to return false, leave both counts at 2 and show no box. QueueLock is held around
    // it.
    QVERIFY(!editor.RemoveQueueRow(3, QueueCount, true));
    QCOMPARE(filesAsText(), QStringLiteral("1 2"));
    QCOMPARE(QueueCount.load(), 2);
    QVERIFY(answers.shown.isEmpty());
}

void TestQueueView::claimedRowsStayWhereTheyAre_data()
{
    // Five files /tmp/f1../tmp/f5; "claimed" and "rows" name files by their
    // numbers, "to N" drags the rows before row N (from 1).
    QTest::addColumn<QString>("claimed");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("busy");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("warned");
    // "busy" lists the files whose rows BusyRows has to report before the edit, and "order" the
    // queue after it.
    QTest::newRow("nothing claimed, sending off") << "" << false << "remove" << "1" << "" << "2 3 4 5" << false;
    QTest::newRow("three claimed: remove one") << "1 2 3" << true << "remove" << "2" << "1 2 3" << "1 2 3 4 5" << true;
    // File 3 is claimed and stays, while file 4 is removed. Since part of the request was carried
    // out, no warning is shown; compare the row above, where nothing could be done.
    QTest::newRow("three claimed: remove one with a free one")
        << "1 2 3" << true << "remove" << "3 4" << "1 2 3" << "1 2 3 5" << false;
    // Row 4 has no free place above it, as rows 1 to 3 are held, so the move is refused with the
    // warning.
    QTest::newRow("three claimed: up against them") << "1 2 3" << true << "up" << "4" << "1 2 3" << "1 2 3 4 5" << true;
    QTest::newRow("three claimed: down from one") << "1 2 3" << true << "down" << "3" << "1 2 3" << "1 2 3 4 5" << true;
    // Files 1 and 3 keep places 1 and 3. File 2 therefore changes with the next free place below,
    // which is 4: "1 4 3 2 5".
    QTest::newRow("two apart: down steps over a claimed row")
        << "1 3" << true << "down" << "2" << "1 3" << "1 4 3 2 5" << false;
    // Place 4 is held, so file 5 changes with file 3 in place 3: "1 2 5 4 3".
    QTest::newRow("two apart: up steps over a claimed row")
        << "1 4" << true << "up" << "5" << "1 4" << "1 2 5 4 3" << false;
    // The target, row 1, lies among the held places, so the file lands at the first place below
    // them.
    QTest::newRow("dragged to the top stays below them")
        << "1 2 3" << true << "to 1" << "5" << "1 2 3" << "1 2 3 5 4" << false;
    QTest::newRow("dragging a claimed row") << "1 2" << true << "to 5" << "2" << "1 2" << "1 2 3 4 5" << true;
    // Claims hold with the switch off too. In that case row 1 has no protection of its own, as the
    // next row shows.
    QTest::newRow("claimed, sending off: still busy") << "3" << false << "remove" << "3" << "3" << "1 2 3 4 5" << true;
    QTest::newRow("claimed, sending off: row 1 is free")
        << "3" << false << "remove" << "1 3" << "3" << "2 3 4 5" << false;
    // File 9 is not in the queue, so its claim matches no row. As sending is on, row 1 counts as
    // busy instead, and file 2 can be removed.
    QTest::newRow("a claimed file no longer queued") << "9" << true << "remove" << "2" << "1" << "1 3 4 5" << false;
}

void TestQueueView::claimedRowsStayWhereTheyAre()
{
    QFETCH(QString, claimed);
    QFETCH(bool, switchOn);
    QFETCH(QString, edit);
    QFETCH(QString, rows);
    QFETCH(QString, busy);
    QFETCH(QString, order);
    QFETCH(bool, warned);
    addFiles(5);
    UploadSwitch = switchOn;
    // File numbers are turned into positions from 0, in the order given; a number that is not
    // queued is left out. SkipEmptyParts makes an empty text an empty list rather than a list of
    // one empty number.
    const auto rowsOf = [this](const QString &numbers) {
        std::vector<int> found;
        for (const QString &number : numbers.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            for (int i = 0; i < queue()->count(); ++i)
                if (queue()->row(i).File == QStringLiteral("/tmp/f") + number)
                    found.push_back(i);
        return found;
    };
    QStringList paths;
    for (const QString &number : claimed.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        paths << QStringLiteral("/tmp/f") + number;
    QueueEditor editor(*queue());
    // Files are claimed by path and not by row, so a claim still fits after rows have moved.
    editor.SetClaimedFiles(paths);
    QCOMPARE(editor.BusyRows(), rowsOf(busy));

    DialogAnswerer answers;
    if (warned)
        answers.thenClick(QMessageBox::Ok);
    // The positions are taken before the edit, since they change with it.
    const std::vector<int> picked = rowsOf(rows);
    QueueEdit result;
    if (edit == QLatin1String("remove"))
        result = editor.RemoveRows(picked);
    else if (edit == QLatin1String("up"))
        result = editor.MoveRowsUp(picked);
    else if (edit == QLatin1String("down"))
        result = editor.MoveRowsDown(picked);
    else
        result = editor.MoveRowsTo(picked, edit.mid(3).toInt() - 1);

    QCOMPARE(filesAsText(), order);
    QCOMPARE(answers.shown, warned ? QStringList{BusyWarning} : QStringList{});
    QCOMPARE(result.Refused, warned);
    QCOMPARE(QueueCount.load(), queue()->count());
    // Letting the claims go frees their rows again.
    editor.SetClaimedFiles({});
    // Without claims the rule for sending is left: row 1 alone is busy if the switch is on and the
    // queue is not empty, otherwise none is.
    QCOMPARE(editor.BusyRows(), switchOn && queue()->count() > 0 ? std::vector<int>{0} : std::vector<int>{});
    QCOMPARE(answers.unexpected, 0);
}

void TestQueueView::moveRows_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<bool>("warned");
    // "currentAfter" follows the file and not the place: file 1 moves from row 1 to row 2 and
    // stays current there.
    QTest::newRow("down from row 1") << 3 << 1 << false << false << "2 1 3" << 2 << false;
    QTest::newRow("up from the last row") << 3 << 3 << false << true << "1 3 2" << 2 << false;
    QTest::newRow("up from row 2") << 3 << 2 << false << true << "2 1 3" << 1 << false;
    QTest::newRow("up from row 1 does nothing") << 3 << 1 << false << true << "1 2 3" << 1 << false;
    QTest::newRow("down from the last row does nothing") << 3 << 3 << false << false << "1 2 3" << 3 << false;
    QTest::newRow("sending: down from row 1") << 3 << 1 << true << false << "1 2 3" << 1 << true;
    // File 2 is free itself, but moving up would push the file in transfer out of row 1, so this
    // is refused as well.
    QTest::newRow("sending: up from row 2") << 3 << 2 << true << true << "1 2 3" << 2 << true;
    QTest::newRow("sending: down from row 2") << 3 << 2 << true << false << "1 3 2" << 3 << false;
    QTest::newRow("sending: up from row 3") << 3 << 3 << true << true << "1 3 2" << 2 << false;
    // With a single file there is no place to move to, so nothing happens and no warning appears,
    // although the row is busy.
    QTest::newRow("sending, one file: down does nothing") << 1 << 1 << true << false << "1" << 1 << false;
    QTest::newRow("empty queue: down does nothing") << 0 << 1 << false << false << "" << 1 << false;
}

void TestQueueView::moveRows()
{
    QFETCH(int, files);
    QFETCH(int, row);
    QFETCH(bool, switchOn);
    QFETCH(bool, up);
    QFETCH(QString, order);
    QFETCH(int, currentAfter);
    QFETCH(bool, warned);
    addFiles(files);
    UploadSwitch = switchOn;
    setCurrentRow(row);
    pages()->setCurrentIndex(1);

    DialogAnswerer answers;
    if (warned)
        answers.thenClick(QMessageBox::Ok);
    // run() enables the action by hand, so the handler is tested even where the user would find it
    // disabled.
    run(up ? "ActionMoveUp" : "ActionMoveDown");

    QCOMPARE(answers.shown, warned ? QStringList{BusyWarning} : QStringList{});
    QCOMPARE(filesAsText(), order);
    QCOMPARE(currentRow(), currentAfter);
    QCOMPARE(pages()->currentIndex(), 0);
    QCOMPARE(form->focusWidget(), grid());
    // The actions follow the new current row.
    QCOMPARE(child<QAction>("ActionMoveUp")->isEnabled(), currentAfter >= 2);
    QCOMPARE(child<QAction>("ActionMoveDown")->isEnabled(), currentAfter < queue()->rowCount());
    QCOMPARE(answers.unexpected, 0);
}

void TestQueueView::clearAsksFirstAndSwitchesOff()
{
    addFiles(3);
    UploadSwitch = true;
    setCurrentRow(2);
    QAction *clear = child<QAction>("ActionClearFront");
    QVERIFY(clear->isEnabled());

    DialogAnswerer answers;
    // "No" comes first, and the queue and the switch have to be untouched by it. Only then is the
    // same action answered with "Yes".
    answers.thenClick(QMessageBox::No);
    clear->trigger();
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Chcete vyprázdnit frontu souborů?")});
    QCOMPARE(answers.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
    QCOMPARE(filesAsText(), QStringLiteral("1 2 3"));
    QVERIFY(UploadSwitch);

    answers.thenClick(QMessageBox::Yes);
    clear->trigger();
    // The list of boxes grows over both runs. A size of 2 means one question each time and no busy
    // warning, although row 1 was being sent.
    QCOMPARE(answers.shown.size(), 2);
    QVERIFY(!UploadSwitch);
    QCOMPARE(queue()->count(), 0);
    // One row is left in the model, the blank one. It is no file, so removing and moving have to
    // be disabled.
    QCOMPARE(queue()->rowCount(), 1);
    QCOMPARE(QueueCount.load(), 0);
    QVERIFY(!child<QAction>("ActionOdstranitSoubor")->isEnabled());
    QVERIFY(!child<QAction>("ActionMoveDown")->isEnabled());
    QCOMPARE(answers.unexpected, 0);
}

void TestQueueView::addFilesDialog()
{
    const QString a = make(QStringLiteral("a.txt"));
    const QString b = make(QStringLiteral("b c.txt"));
    // A neighbour that is not chosen has to stay out: the question speaks of two files.
    make(QStringLiteral("not chosen.txt"));
    pages()->setCurrentIndex(1);

    DialogAnswerer answers;
    // It starts with a value other than the expected one, so the check below cannot pass unless
    // the answer has run.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    answers
        .then([&](QDialog *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(files);
            mode = files->fileMode();
            files->setDirectory(scratch->path());
            // Quotes around each name let the dialog read one text as several files, which matters
            // for "b c.txt" with its blank.
            files->selectFile(QStringLiteral("\"a.txt\" \"b c.txt\""));
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog *>(files)->accept(); // as the Open button does
        })
        .thenClick(QMessageBox::Yes);
    run("ActionPridatSoubor");
    QCOMPARE(answers.shown, (QStringList{QStringLiteral("Přidat soubor(y) do fronty"), AddQuestion(2)}));
    QCOMPARE(mode, QFileDialog::ExistingFiles);
    QCOMPARE(queue()->count(), 2);
    // The two paths are compared as sets, so the order in which the dialog hands them over does
    // not matter.
    QCOMPARE(QSet<QString>({queue()->row(0).File.toString(), queue()->row(1).File.toString()}), QSet<QString>({a, b}));
    QCOMPARE(pages()->currentIndex(), 0);
    QCOMPARE(form->focusWidget(), grid());

    // Cancelled: no question, nothing added, the page stays.
    pages()->setCurrentIndex(1);
    answers.then([](QDialog *dialog) { dialog->reject(); });
    run("ActionPridatSoubor");
    // Three boxes so far: two from the first run and the cancelled file dialog. A question after
    // the cancelling would make four.
    QCOMPARE(answers.shown.size(), 3);
    QCOMPARE(queue()->count(), 2);
    QCOMPARE(pages()->currentIndex(), 1);
    QCOMPARE(answers.unexpected, 0);
}

void TestQueueView::addFolderDialog()
{
    const QString tree = scratch->filePath(QStringLiteral("strom"));
    // One file at the top, one in a subfolder and one hidden. The question has to name three, so
    // the scan goes down the tree and takes hidden files along.
    make(QStringLiteral("strom/a"));
    make(QStringLiteral("strom/sub/b"));
    make(QStringLiteral("strom/.c"));
    pages()->setCurrentIndex(1);

    DialogAnswerer answers;
    // These start with values that fail the checks below, in case an answer does not run. The
    // checks stand after the action because a QVERIFY inside an answer leaves just that function.
    QString startFolder;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool dirsOnly = false;
    bool boxUncovered = false;
    answers
        .then([&](QDialog *dialog) {
            auto *chooser = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(chooser);
            startFolder = chooser->directory().absolutePath();
            mode = chooser->fileMode();
            dirsOnly = chooser->testOption(QFileDialog::ShowDirsOnly);
            chooser->setDirectory(scratch->path());
            chooser->selectFile(tree);
            static_cast<QDialog *>(chooser)->accept();
        })
        .then([&](QDialog *box) {
            // The scan ran under the wait cursor; the question is not covered by it.
            const QCursor *cursor = QGuiApplication::overrideCursor();
            // The shape is noted while the box is open, as the cursor has changed again by the
            // time the action returns.
            boxUncovered = cursor && cursor->shape() == Qt::ArrowCursor;
            // click() gives back an answering function, which is called at once with this box. The
            // box has to be closed here, or the action would not return.
            DialogAnswerer::click(QMessageBox::Yes)(box);
        });
    run("ActionPridatAdresar");
    QCOMPARE(answers.shown.size(), 2);
    QCOMPARE(answers.shown[0], QStringLiteral("Přidat adresář"));
    QCOMPARE(answers.shown[1], AddQuestion(3));
    QCOMPARE(startFolder, QDir(DocumentsFolder()).absolutePath());
    // The expected folder comes from the HOME set in initTestCase, so the first comparison does
    // not rest on DocumentsFolder() alone.
    QCOMPARE(startFolder, home.filePath(QStringLiteral("Documents")));
    QCOMPARE(mode, QFileDialog::Directory);
    QVERIFY(dirsOnly);
    QVERIFY(boxUncovered);
    // A null pointer means that the stack of override cursors is empty: each one set has been
    // taken off again.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr); // the cursor shown before is back
    QCOMPARE(queue()->count(), 3);
    QCOMPARE(pages()->currentIndex(), 0);
    QCOMPARE(form->focusWidget(), grid());
    QCOMPARE(answers.unexpected, 0);
}

void TestQueueView::busyRowColours_data()
{
    // "selected" is the row made current, with -1 for the path cell of row 1. Column 0 is the
    // number, 1 the path and 2 the size.
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text"); // invalid: no text in the cell
    const QColor busy = QueueDelegate::BusyColor;
    // The selection's text colour does not read on amber (green 1.8:1): the
    // selected busy row's text is black; the plain text colour does (red
    // 4.7:1) and stays.
    const QColor readable(Qt::black);
    QTest::newRow("busy and selected path") << 3 << true << 1 << 1 << 1 << busy << readable;
    QTest::newRow("busy and selected size") << 3 << true << 1 << 1 << 2 << busy << readable;
    // Row 2 has the selection here, so the busy row keeps its plain text colour.
    QTest::newRow("busy, not selected") << 3 << true << 2 << 1 << 1 << busy << TextColor;
    // The number cell keeps the look of a header section, whether its row is busy or selected.
    QTest::newRow("busy row's number") << 3 << true << 1 << 1 << 0 << ButtonColor << QColor(Qt::black);
    QTest::newRow("busy, selected and the focused cell") << 3 << true << -1 << 1 << 1 << busy << readable;
    QTest::newRow("second row while sending") << 3 << true << 1 << 2 << 1 << BaseColor << TextColor;
    QTest::newRow("selected second row while sending") << 3 << true << 2 << 2 << 1 << HighlightColor << HighlightedTextColor;
    QTest::newRow("selected row 1, not sending") << 3 << false << 1 << 1 << 1 << HighlightColor << HighlightedTextColor;
    QTest::newRow("row 1, not sending") << 3 << false << 2 << 1 << 1 << BaseColor << TextColor;
    QTest::newRow("number, not sending") << 3 << false << 2 << 2 << 0 << ButtonColor << QColor(Qt::black);
    // Sending with an empty queue marks the blank row as busy. It has no text, which the invalid
    // colour stands for.
    QTest::newRow("empty queue while sending") << 0 << true << 1 << 1 << 1 << busy << QColor();
    QTest::newRow("empty queue's number while sending") << 0 << true << 1 << 1 << 0 << ButtonColor << QColor();
}

void TestQueueView::busyRowColours()
{
    QFETCH(int, files);
    QFETCH(bool, switchOn);
    QFETCH(int, selected);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QColor, background);
    QFETCH(QColor, text);

    // The grid gets known colours, so the results do not depend on the desktop's scheme. Both
    // groups are set because the window may or may not be active.
    QPalette palette = grid()->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, BaseColor);
        palette.setColor(group, QPalette::AlternateBase, BaseColor);
        palette.setColor(group, QPalette::Text, TextColor);
        palette.setColor(group, QPalette::Highlight, HighlightColor);
        palette.setColor(group, QPalette::HighlightedText, HighlightedTextColor);
        palette.setColor(group, QPalette::Button, ButtonColor);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
    }
    grid()->setPalette(palette);
    QFont font = grid()->font();
    // Large bold letters give enough pixels in the pure text colour; thin ones would be mostly
    // smoothed edges.
    font.setPixelSize(13);
    font.setBold(true);
    grid()->setFont(font);
    // Wide letters, and the widest size text, which fills its cell.
    {
        // The hold ends with this block, before the upload switch is triggered.
        LockHold hold(QueueLock);
        for (int i = 0; i < files; ++i)
            queue()->append(QueueRowOf(QStringLiteral("WWWWWWWW"), 1048570));
    }
    // Switched on as the user does: from off, Start / Stop asks nothing.
    if (switchOn)
        child<QAction>("ActionUploadSwitch")->trigger();
    QCOMPARE(bool(UploadSwitch), switchOn);
    // The current cell is the number (which shows no focus frame), except
    // where the row says -1: then it is the path cell of row 1.
    if (selected > 0)
        grid()->setCurrentIndex(queue()->index(selected - 1, 0));
    else
        grid()->setCurrentIndex(queue()->index(0, 1));
    // The focus is needed for the "-1" rows, which check a cell with the focus frame.
    grid()->setFocus();

    const QRect cell = grid()->visualRect(queue()->index(row - 1, column));
    QVERIFY(cell.isValid());
    const QImage image = grid()->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // Cell positions are in logical pixels but the picture is in device pixels. At a ratio of 2, x
    // = 10 is read at 20.
    auto pixel = [&](int x, int y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };

    // The background, right of the text. The number cells look like the
    // header's sections; a focused cell carries the style's light focus frame.
    QColor wanted = background;
    int tolerance = 1;
    // ButtonColor stands for "like the header" here. A style may shade that colour, so the wanted
    // value is read from the header itself, 4 pixels from the right end of its first section.
    if (background == ButtonColor) {
        QHeaderView *header = grid()->horizontalHeader();
        const QImage headerImage = header->viewport()->grab().toImage();
        const int x = header->sectionViewportPosition(0) + header->sectionSize(0) - 4;
        wanted = headerImage.pixelColor(int(x * ratio), int(header->viewport()->height() / 2 * ratio));
        tolerance = 3;
        // If the header had the colour of a plain or selected cell, the comparison below would
        // prove nothing.
        QVERIFY(!near(wanted, BaseColor, 40) && !near(wanted, HighlightColor, 40));
    } else if (selected < 0) {
        // The frame of the focused cell changes the background somewhat, so this case allows more
        // difference.
        tolerance = 32;
    }
    const QColor found = pixel(cell.right() - 4, cell.center().y());
    QVERIFY2(near(found, wanted, tolerance),
             qPrintable(QStringLiteral("found %1, wanted %2").arg(found.name(), wanted.name())));
    // At least one channel has to differ from the selection colour by more than 60. This shows
    // that the selection does not cover a busy row or a number cell.
    QVERIFY(background == HighlightColor || !near(found, HighlightColor, 60));

    // The text, in the colour the ordinary drawing uses (inside the frame
    // about the current row of a grid that has the focus).
    int textPixels = 0;
    int wrongPixels = 0;
    // The left half of the cell is searched, where the text begins, and the outermost pixels are
    // left out as they may belong to the grid lines or the frame.
    for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y) {
        for (int x = cell.left() + 2; x < cell.left() + cell.width() / 2; ++x) {
            const QColor c = pixel(x, y);
            // Pixels close to the background are neither text nor wrong.
            if (near(c, pixel(cell.right() - 4, cell.center().y()), 40))
                continue;
            // Smoothed edges are mixtures, so a pixel is sorted by its stronger channel and not by
            // an exact colour: (200, 0, 0) is reddish, (0, 200, 0) greenish, and a sum below 200
            // is dark.
            const bool greenish = c.green() > c.red() + 60 && c.green() > c.blue();
            const bool reddish = c.red() > c.green() + 60 && c.red() > c.blue();
            const bool dark = c.red() + c.green() + c.blue() < 200;
            if (text == HighlightedTextColor) {
                textPixels += greenish;
                wrongPixels += reddish;
            } else if (text == TextColor) {
                textPixels += reddish;
                wrongPixels += greenish;
            } else {
                // This branch serves black text and also the cells without text, where the count
                // of dark pixels has to stay 0.
                textPixels += dark;
                wrongPixels += greenish || reddish;
            }
        }
    }
    if (text.isValid()) {
        QVERIFY2(textPixels > 10, qPrintable(QString::number(textPixels)));
        // Some stray pixels are allowed, but fewer than a quarter: with 40 text pixels at most 9
        // may have the other colour.
        QVERIFY2(wrongPixels < textPixels / 4, qPrintable(QStringLiteral("%1 of %2").arg(wrongPixels).arg(textPixels)));
    } else {
        QCOMPARE(textPixels, 0);
    }
}

void TestQueueView::dropsOfLocalFiles_data()
{
    QTest::addColumn<QStringList>("urls"); // "FILE:" stands for the test folder
    QTest::addColumn<int>("actions");
    QTest::addColumn<int>("asked"); // -1: the drop is refused
    QTest::addColumn<QStringList>("queued");
    const int copyOrMove = int(Qt::CopyAction | Qt::MoveAction);
    QTest::newRow("local files") << QStringList{"FILE:/a", "FILE:/b c"} << copyOrMove << 2 << QStringList{"a", "b c"};
    QTest::newRow("a folder") << QStringList{"FILE:/dir"} << copyOrMove << 2 << QStringList{"dir/x", "dir/y"};
    QTest::newRow("a web address") << QStringList{"http://127.0.0.1/a"} << copyOrMove << -1 << QStringList{};
    // Addresses that are not local files are passed over, and the rest of the drop is still taken:
    // the question names one file.
    QTest::newRow("web address and a file") << QStringList{"http://127.0.0.1/a", "FILE:/a"} << copyOrMove << 1
                                            << QStringList{"a"};
    // A file address with a host name does not point to this computer, so the drop is refused.
    QTest::newRow("a file of another host") << QStringList{"file://elsewhere/tmp/a"} << copyOrMove << -1 << QStringList{};
    // The desktop writes the bytes of a name that is not UTF-8 percent-encoded.
    QTest::newRow("a name that is not UTF-8") << QStringList{"ENCODED:/lat1-%E9t%E9.txt"} << copyOrMove << 1
                                              << QStringList{PathFromBytes("lat1-\xe9t\xe9.txt")};
    // The queue accepts a drop as a copy. A source that offers no copy is therefore refused, even
    // with a local file.
    QTest::newRow("only a move offered") << QStringList{"FILE:/a"} << int(Qt::MoveAction) << -1 << QStringList{};
    QTest::newRow("no addresses") << QStringList{} << copyOrMove << -1 << QStringList{};
}

void TestQueueView::dropsOfLocalFiles()
{
    QFETCH(QStringList, urls);
    QFETCH(int, actions);
    QFETCH(int, asked);
    QFETCH(QStringList, queued);
    make(QStringLiteral("a"));
    make(QStringLiteral("b c"));
    make(QStringLiteral("dir/x"));
    make(QStringLiteral("dir/y"));
    const QByteArray folder = QFile::encodeName(scratch->path());
    // The name is given to the system call as raw bytes, because QFile would encode a QString and
    // could not be relied on to produce the single byte E9.
    const int fd = ::open(QByteArray(folder + "/lat1-\xe9t\xe9.txt").constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);

    QMimeData data;
    QList<QUrl> list;
    for (const QString &url : urls) {
        // "FILE:" has five characters and "ENCODED:" eight, so mid() leaves the path with its
        // leading slash. In the second case the folder is percent-encoded without its slashes and
        // the name is taken as written, which keeps %E9 as it is.
        if (url.startsWith(QLatin1String("FILE:")))
            list.append(QUrl::fromLocalFile(scratch->path() + url.mid(5)));
        else if (url.startsWith(QLatin1String("ENCODED:")))
            list.append(QUrl::fromEncoded("file://" + QUrl::toPercentEncoding(scratch->path(), "/") + url.mid(8).toLatin1()));
        else
            list.append(QUrl(url));
    }
    // Without addresses the drag carries plain text, so it is not empty but has nothing to queue.
    if (list.isEmpty())
        data.setText(QStringLiteral("just text"));
    else
        data.setUrls(list);

    QWidget *viewport = grid()->viewport();
    const QPoint at = viewport->rect().center();
    DialogAnswerer answers;
    answers.thenClick(QMessageBox::Yes);
    // The events are sent to the viewport by hand, since that is where Qt delivers drags over a
    // table view. This needs no real drag and runs on any platform.
    QDragEnterEvent enter(at, Qt::DropActions(actions), &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QCOMPARE(enter.isAccepted(), asked >= 0);
    QDropEvent drop(QPointF(at), Qt::DropActions(actions), &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QCOMPARE(drop.isAccepted(), asked >= 0);
    // The drop has returned before anything is asked.
    QVERIFY(answers.shown.isEmpty());
    if (asked < 0) {
        // A question that had been posted for later would appear while these events are processed,
        // so its absence now means that none was planned.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(answers.shown.isEmpty());
        QCOMPARE(queue()->count(), 0);
        return;
    }
    // Both actions were offered, and the drop has to report a copy. Reporting a move could lead
    // the source to delete its files.
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    // The question comes from the event loop after the drop, so the check is repeated until it
    // appears.
    QTRY_COMPARE(answers.shown, QStringList{AddQuestion(asked)});
    // These keep the order of the data row while "files" is sorted below, so the names in "queued"
    // have to be given in sorted order.
    QStringList expected;
    for (const QString &name : queued)
        expected.append(scratch->filePath(name));
    QStringList files;
    for (int i = 0; i < queue()->count(); ++i)
        files.append(queue()->row(i).File.toString());
    files.sort(); // a folder's files come in the file system's order
    QCOMPARE(files, expected);
    // The bytes that name the file on the disk are compared too, as these are what opens it.
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(PathBytes(files[i]), PathBytes(expected[i]));
}

void TestQueueView::dropsOnlyOnTheQueueOnceCreated()
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(make(QStringLiteral("a")))});
    // Whether entering the widget is accepted decides if a drop could follow, so no drop is sent.
    auto offered = [&](QWidget *target) {
        QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        return enter.isAccepted();
    };
    QVERIFY(offered(grid()->viewport()));
    QVERIFY(!offered(child<QTableView>("GridHistory")->viewport()));
    // A window whose creation has not reached the drop target yet.
    TMainForm fresh;
    // This form has not run FormCreate, yet its grid exists already; the grid has to refuse files
    // until then.
    QVERIFY(!offered(fresh.findChild<QTableView *>(QStringLiteral("GridFiles"))->viewport()));
}

void TestQueueView::rowPositionsStayRightAfterRemovals()
{
    addFiles(1000);
    QHeaderView *rows = grid()->verticalHeader();
    const int height = rows->defaultSectionSize();
    QCOMPARE(height, 18);
    // The last two hit the end of the list: after rows 1 and 500 are gone 998 are left, so 998 is
    // the last one, and then 997 is. That leaves 996.
    for (int row : {1, 500, 998, 997}) {
        setCurrentRow(row);
        run("ActionOdstranitSoubor");
    }
    QCOMPARE(queue()->count(), 996);
    QCOMPARE(rows->count(), 996);
    // The header's length has to shrink with the rows: 996 rows of 18 pixels make 17928. A stale
    // length would put clicks and scrolling on the wrong row.
    QCOMPARE(rows->length(), 996 * height);
    grid()->scrollToBottom();
    QCoreApplication::processEvents();
    const QModelIndex last = queue()->index(995, 1);
    const QRect lastRect = grid()->visualRect(last);
    QVERIFY(grid()->viewport()->rect().contains(lastRect));
    // Position and row have to agree in both directions: the centre of the last row's rectangle
    // leads back to that row.
    QCOMPARE(grid()->indexAt(lastRect.center()), last);
    QCOMPARE(rows->sectionViewportPosition(995) - rows->sectionViewportPosition(0), 995 * height);

    DialogAnswerer answers;
    answers.thenClick(QMessageBox::Yes);
    child<QAction>("ActionClearFront")->trigger();
    // Clearing leaves the blank row. The first file added takes its place, so two files give two
    // rows and not three.
    QCOMPARE(rows->count(), 1);
    addFiles(2);
    QCOMPARE(rows->count(), 2);
    QCOMPARE(rows->length(), 2 * height);
}

void TestQueueView::failedSaveAtCloseKeepsTheWindowOpen()
{
    addFiles(1);
    const QString program = home.filePath(QStringLiteral("program"));
    const QString queueFile = program + QStringLiteral("/files.dat");
    // A folder where the queue file should be cannot be replaced by a file.
    QVERIFY(QDir().mkpath(queueFile));

    DialogAnswerer answers;
    answers.thenClick(QMessageBox::Ok);
    // close() returns false when the form refuses to close.
    QVERIFY(!form->close());
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Unable to write to ") + queueFile});
    QCOMPARE(answers.icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
    QVERIFY(form->isVisible());
    QVERIFY(QFileInfo(queueFile).isDir()); // left as it was
    // The history comes before the queue: no file leaves the stored queue
    // without its row.
    QVERIFY(QFile::exists(program + QStringLiteral("/log.dat")));

    // With the obstacle gone the same form can save and close. The count of boxes stays 1, so the
    // second attempt reports nothing.
    QVERIFY(QDir(queueFile).removeRecursively());
    QVERIFY(form->close());
    QCOMPARE(answers.shown.size(), 1);
    // The stored queue has one path in each line, ended by a carriage return and a line feed.
    QCOMPARE(FileContents(queueFile), QByteArray("/tmp/f1\r\n"));
    QVERIFY(QFile::exists(program + QStringLiteral("/log.dat")));
}

void TestQueueView::act(const QString &script)
{
    for (const QString &step : script.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QStringList words = step.split(QLatin1Char(' '));
        // A step of two words ending in "click" is a mouse click on that row; anything else is
        // read as a key sequence. Key names must therefore contain no blank, as in "Shift+Down".
        if (words.size() == 2 && words[0].endsWith(QLatin1String("click"))) {
            const Qt::KeyboardModifiers modifiers = words[0] == QLatin1String("shift-click") ? Qt::ShiftModifier
                                                    : words[0] == QLatin1String("ctrl-click") ? Qt::ControlModifier
                                                                                                : Qt::NoModifier;
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, modifiers, centreOf(words[1].toInt()));
        } else {
            QTest::keySequence(grid(), QKeySequence(step));
        }
        // The effects of one step have to be finished before the next, since a removal changes
        // where the following row lies.
        QCoreApplication::processEvents();
    }
}

QList<int> TestQueueView::selectedRows() const
{
    QList<int> rows;
    // selectedRows() lists rows that are selected across all columns, in no promised order, hence
    // the sorting.
    for (const QModelIndex &index : grid()->selectionModel()->selectedRows())
        rows << index.row() + 1;
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TestQueueView::severalRowsWithKeysAndMouse_data()
{
    QTest::addColumn<bool>("sending");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("order");       // the files afterwards
    QTest::addColumn<QList<int>>("selected"); // the rows selected afterwards, from 1
    QTest::addColumn<QString>("note");        // the status bar's note
    // Rows 2 and 3 are picked and removed. File 4 moves up into row 2 and is selected, so Delete
    // can be pressed again.
    QTest::newRow("Shift+Down, Delete") << false << "click 2, Shift+Down, Del" << "1 4 5" << QList<int>{2} << "";
    QTest::newRow("Shift+Up, Delete") << false << "click 3, Shift+Up, Del" << "1 4 5" << QList<int>{2} << "";
    QTest::newRow("Shift with a click, Delete") << false << "click 4, shift-click 2, Del" << "1 5" << QList<int>{2} << "";
    QTest::newRow("Ctrl with clicks, Delete") << false << "click 1, ctrl-click 3, ctrl-click 5, Del" << "2 4"
                                             << QList<int>{1} << "";
    QTest::newRow("two rows up twice") << false << "click 3, Shift+Down, Ctrl+N, Ctrl+N" << "3 4 1 2 5"
                                       << QList<int>{1, 2} << "";
    // Each picked row changes with the one below it: 1 with 2, and 3 with 4. The selection follows
    // them to rows 2 and 4.
    QTest::newRow("two rows apart down") << false << "click 1, ctrl-click 3, Ctrl+D" << "2 1 4 3 5"
                                         << QList<int>{2, 4} << "";
    QTest::newRow("to the end with Shift+End, Delete") << false << "click 2, Shift+PgDown, Del" << "1"
                                                       << QList<int>{1} << "";
    // Rows 1 to 3 are picked and row 1 is being sent, so 2 and 3 go. The status bar tells what
    // stayed, without a box.
    QTest::newRow("sending: the file in transfer stays")
        << true << "click 1, Shift+Down, Shift+Down, Del" << "1 4 5" << QList<int>{2}
        << "1 přenášený soubor zůstal ve frontě";
    // File 3 moves up into place 2, while file 1 keeps place 1. Both remain selected.
    QTest::newRow("sending: moved around the file in transfer")
        << true << "click 1, ctrl-click 3, Ctrl+N" << "1 3 2 4 5" << QList<int>{1, 2}
        << "1 přenášený soubor zůstal na svém místě";
}

// With real keys and clicks: the rows picked in any way are removed or
// moved together, and stay picked where they have gone.
void TestQueueView::severalRowsWithKeysAndMouse()
{
    QFETCH(bool, sending);
    QFETCH(QString, script);
    QFETCH(QString, order);
    QFETCH(QList<int>, selected);
    QFETCH(QString, note);
    addFiles(5);
    if (sending)
        child<QAction>("ActionUploadSwitch")->trigger();
    grid()->setFocus();
    DialogAnswerer answers;
    act(script);
    QCOMPARE(filesAsText(), order);
    QCOMPARE(selectedRows(), selected);
    // No box may appear in any of these rows, as each script has at least one row that can be
    // removed or moved.
    QCOMPARE(answers.shown, QStringList());
    auto *shown = child<QLabel>("StatusPanelNote");
    QCOMPARE(shown->text(), note);
    QCOMPARE(shown->isVisible(), !note.isEmpty());
}

void TestQueueView::rowsDraggedToANewPlace_data()
{
    QTest::addColumn<bool>("sending");
    QTest::addColumn<QString>("picked"); // how the rows are picked before the drag
    QTest::addColumn<int>("from");       // the row the drag starts on
    QTest::addColumn<int>("to");         // the row it ends on, in its upper half; 0: below the last
    QTest::addColumn<QString>("order");
    QTest::newRow("the last row to the top") << false << "click 5" << 5 << 1 << "5 1 2 3 4";
    // The upper half of row 4 means "before file 4", so the two files land between 3 and 4.
    QTest::newRow("two rows down") << false << "click 1, Shift+Down" << 1 << 4 << "3 1 2 4 5";
    // The rows were apart but arrive side by side, in the order they had in the queue.
    QTest::newRow("rows apart below the last") << false << "click 1, ctrl-click 3" << 3 << 0 << "2 4 5 1 3";
    // The place before row 1 belongs to the file in transfer, so file 4 stops at row 2.
    QTest::newRow("sending: to the top, below the file in transfer") << true << "click 4" << 4 << 1 << "1 4 2 3 5";
}

// A real drag with the mouse: pressed on a picked row, moved, released.
void TestQueueView::rowsDraggedToANewPlace()
{
    // The offscreen platform's drag ends as it begins: the drag needs a
    // display (tst_queueview_x11).
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("a drag needs an X server");
    QFETCH(bool, sending);
    QFETCH(QString, picked);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, order);
    addFiles(5);
    if (sending)
        child<QAction>("ActionUploadSwitch")->trigger();
    grid()->setFocus();
    act(picked);
    QWidget *viewport = grid()->viewport();
    const QPoint start = centreOf(from);
    // Position 4 is the last of the five rows; it serves to find a point below all of them.
    const QRect target = grid()->visualRect(queue()->index(to > 0 ? to - 1 : 4, 1));
    const QPoint end = to > 0 ? QPoint(target.center().x(), target.top() + 3)
                              : QPoint(target.center().x(), target.bottom() + 2 * target.height());
    // The drag runs a loop of its own: its moves and the release come from
    // timers set before it starts. The line shows where the rows will go.
    int lineShown = -2;
    // A move carries no button of its own, just the buttons held. The release names the left
    // button and reports none as held any more.
    auto send = [viewport](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    QTimer::singleShot(50, viewport, [&] { send(QEvent::MouseMove, (start + end) / 2, Qt::LeftButton); });
    QTimer::singleShot(100, viewport, [&] { send(QEvent::MouseMove, end, Qt::LeftButton); });
    // The line is read just before the release, because the drop removes it. The timers capture
    // local variables by reference, so they have to fire before this function ends.
    QTimer::singleShot(150, viewport, [&] {
        lineShown = static_cast<QueueGrid *>(grid())->dropRowShown();
        send(QEvent::MouseButtonRelease, end, Qt::NoButton);
    });
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // Qt starts a drag once the mouse has gone beyond the start distance. Two moves are sent
    // because an item view uses the first to enter its dragging state and starts the drag on a
    // later one.
    const int distance = QApplication::startDragDistance() + 2;
    send(QEvent::MouseMove, start + QPoint(0, distance), Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(0, 2 * distance), Qt::LeftButton);
    QTRY_COMPARE(filesAsText(), order);
    // The line's row counts from 0: before row 4 is 3, and below the last of five files is 5.
    QCOMPARE(lineShown, to > 0 ? to - 1 : 5);
    QCOMPARE(static_cast<QueueGrid *>(grid())->dropRowShown(), -1);
}

void TestQueueView::filesDroppedAtTheLine_data()
{
    QTest::addColumn<int>("row");   // the row the drop comes on, from 1; 0: below the last
    QTest::addColumn<bool>("upper"); // in its upper half
    QTest::addColumn<int>("line");  // the row the line stands above, from 1
    QTest::addColumn<QString>("order");
    QTest::newRow("upper half of row 2") << 2 << true << 2 << "1 a 2 3";
    // The lower half of a row means the place after it, so the line stands above row 3 and the
    // file becomes the third.
    QTest::newRow("lower half of row 2") << 2 << false << 3 << "1 2 a 3";
    QTest::newRow("upper half of row 1") << 1 << true << 1 << "a 1 2 3";
    QTest::newRow("below the last row") << 0 << true << 4 << "1 2 3 a";
}

// A drop from outside goes where the line between the rows shows it.
void TestQueueView::filesDroppedAtTheLine()
{
    QFETCH(int, row);
    QFETCH(bool, upper);
    QFETCH(int, line);
    QFETCH(QString, order);
    addFiles(3);
    const QString dropped = make(QStringLiteral("a"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    QWidget *viewport = grid()->viewport();
    const QRect cell = grid()->visualRect(queue()->index(row > 0 ? row - 1 : 2, 1));
    // Three pixels from the top or bottom edge lie well within that half of the row. The last case
    // aims two row heights below the last file.
    const QPoint at = row == 0 ? QPoint(cell.center().x(), cell.bottom() + 2 * cell.height())
                    : upper    ? QPoint(cell.center().x(), cell.top() + 3)
                               : QPoint(cell.center().x(), cell.bottom() - 3);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // The line follows the move event, and Qt expects an enter event before it.
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QVERIFY(move.isAccepted());
    auto *files = static_cast<QueueGrid *>(grid());
    QCOMPARE(files->dropRowShown(), line - 1);
    // The line is drawn in the selection colour across the grid, where the
    // new file will stand.
    const QImage image = viewport->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const int lineY = line <= 3 ? grid()->visualRect(queue()->index(line - 1, 0)).top()
                                : grid()->visualRect(queue()->index(2, 0)).bottom() + 1;
    const QColor drawn = image.pixelColor(int(viewport->width() / 2 * ratio), int(lineY * ratio));
    QCOMPARE(drawn, grid()->palette().color(QPalette::Highlight));

    DialogAnswerer answers;
    answers.thenClick(QMessageBox::Yes);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QVERIFY(drop.isAccepted());
    // The line disappears with the drop itself, while the question is still to come. The place
    // must therefore be remembered until the answer, as the order below shows.
    QCOMPARE(files->dropRowShown(), -1);
    QTRY_COMPARE(answers.shown, QStringList{AddQuestion(1)});
    QStringList names;
    // The "f" is taken out of the file names, so "f1" reads as "1" and the dropped file stays "a".
    for (int i = 0; i < queue()->count(); ++i)
        names << QFileInfo(queue()->row(i).File.toString()).fileName().remove(QStringLiteral("f"));
    QCOMPARE(names.join(QLatin1Char(' ')), order);
}

QTEST_MAIN(TestQueueView)
#include "tst_queueview.moc"
