// SPDX-License-Identifier: GPL-3.0-or-later

// The running window and the starts that hand their files to it.

#include "cli/historydelivery.h"
#include "core/definitions.h"
#include "core/handover.h"
#include "core/historymodel.h"
#include "core/instancelock.h"
#include "core/queuemodel.h"
#include "core/singleinstance.h"
#include "core/uithreadcall.h"
#include "support/dialoganswerer.h"
#include "support/mainformaccess.h"
#include "storage/historyjournal.h"
#include "support/testfiles.h"
#include "ui/mainform.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include <atomic>
#include <thread>

// Builds a main window in the test process and lets second threads play later program starts,
// which claim the same program folder and pass files or history rows to it. A test writes the
// stored files first, then resets the program state and opens the UI-thread calls, and only then
// builds the form. Where hand-overs are tested, the form adopts the claimed instance before
// FormCreate loads anything. The sender needs its own thread because the test thread must keep the
// event loop turning to take what is sent. Dialogs are answered from a script lined up beforehand,
// and what they showed is checked along with the queue, the history and the files on disk.
class TestHandOverWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test recognises this name and runs it once ahead of the tests, which then follow in the
    // order of their declaration.
    void initTestCase();
    void handOversWaitForTheLoadAndBringTheWindowBack();
    void unwritableLogAtStartStopsNothingElse();
    void historyRowsOfARunWithoutAWindowAreStoredOnce();
    void filesHandedOverBehindTheHistoryAreNoted();

private:
    // Shared by the tests, so what one leaves on disk is there for the next. It is deleted
    // together with the test object.
    QTemporaryDir folder;
};

void TestHandOverWindow::initTestCase()
{
    QVERIFY(folder.isValid());
    // The environment is set before a form or a thread exists, so everything started later sees
    // the same folders.
    qputenv("PARCELO_UPLOADER_HOME", QFile::encodeName(folder.filePath(QStringLiteral("program"))));
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("program"))));
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    // The runtime folder has to be private to its user, and mkpath alone leaves the mode to the
    // umask.
    QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
}

void TestHandOverWindow::handOversWaitForTheLoadAndBringTheWindowBack()
{
    const QString stored = MakeFile(folder.filePath(QStringLiteral("stored")), 1);
    const QString early = MakeFile(folder.filePath(QStringLiteral("early")), 2);
    const QString later = MakeFile(folder.filePath(QStringLiteral("later")), 3);
    // One path exists and the other was never created. The missing one makes the load stop at a
    // warning, which is the moment the first hand-over needs.
    QVERIFY(WriteFileContents(folder.filePath(QStringLiteral("program/files.dat")),
                              stored.toUtf8() + "\r\n" + folder.filePath(QStringLiteral("gone")).toUtf8() + "\r\n"));
    ResetProgramState();
    OpenUiThreadCalls();
    TMainForm form;
    const QString program = folder.filePath(QStringLiteral("program"));
    // The claim names no files, and Listening shows that no other instance held the folder. It has
    // to come before the threads below, whose claims then find this one.
    SingleInstance::Claim claim = SingleInstance::ClaimInstance(program, {});
    QCOMPARE(claim.outcome, SingleInstance::Claim::Outcome::Listening);
    form.AdoptSingleInstance(std::move(claim.instance));

    // A start hands a file over before the window's loop runs; the window
    // takes it while the load's warning is open (the start ends then), and
    // asks only after the load.
    std::atomic<int> earlyOutcome{-1};
    // The outcome starts at -1, which stands for a start that has not ended. It is atomic because
    // this thread writes it while the test thread polls it.
    std::thread earlyStart([&] {
        earlyOutcome = int(SingleInstance::ClaimInstance(program, {.Arguments = {early}}).outcome);
    });
    DialogAnswerer answers;
    bool takenDuringLoad = false;
    answers
        .then([&](QDialog *warning) {
            // qWaitFor keeps processing events inside the open dialog, so the hand-over can be
            // taken there. The result is recorded before Ok is clicked, since the click lets the
            // load go on.
            takenDuringLoad = QTest::qWaitFor(
                [&] { return earlyOutcome == int(SingleInstance::Claim::Outcome::HandedOver); }, 10000);
            DialogAnswerer::click(QMessageBox::Ok)(warning);
        })
        .thenClick(QMessageBox::Yes)
        .thenClick(QMessageBox::Yes);
    form.FormCreate();
    form.show();
    // Joined ahead of the checks: a failing QVERIFY returns from the function, and destroying a
    // thread that is still joinable ends the process.
    earlyStart.join();
    QVERIFY(takenDuringLoad);
    // FormCreate has run the load and its warning by now, but the question about the early file
    // must not have come yet. It is waited for on the next line.
    QCOMPARE(answers.shown.size(), 1);
    QTRY_COMPARE(answers.shown.size(), 2);
    QCOMPARE(answers.shown.at(1), QStringLiteral("Chcete přidat 1 soubor do fronty?"));

    // A minimised window comes back for the next one, a relative path
    // resolved against the folder that start was made in.
    form.showMinimized();
    QVERIFY(form.isMinimized());
    std::atomic<int> outcome{-1};
    std::thread start([&] {
        outcome = int(SingleInstance::ClaimInstance(program, {.Arguments = {QFileInfo(later).fileName()},
                                                              .WorkingFolder = QFileInfo(later).path()})
                          .outcome);
    });
    // The third dialog is the question about this file, after the load's warning and the question
    // about the early one.
    QTRY_COMPARE(answers.shown.size(), 3);
    start.join();
    QCOMPARE(outcome.load(), int(SingleInstance::Claim::Outcome::HandedOver));
    QVERIFY(!form.isMinimized());
    QCOMPARE(answers.unexpected, 0);

    const QueueModel &queue = QueueOf(form);
    // The missing path has left no row. The stored file is first although the early one was handed
    // over before the load had finished.
    QCOMPARE(queue.count(), 3);
    QCOMPARE(queue.row(0).File, stored);
    QCOMPARE(queue.row(1).File, early);
    QCOMPARE(queue.row(2).File, later);
    form.hide();
}

void TestHandOverWindow::unwritableLogAtStartStopsNothingElse()
{
    const QString program = folder.filePath(QStringLiteral("program"));
    const QString stored = MakeFile(folder.filePath(QStringLiteral("stored")), 1);
    const QString named = MakeFile(folder.filePath(QStringLiteral("named")), 2);
    const QString dropped = MakeFile(folder.filePath(QStringLiteral("dropped")), 3);
    QVERIFY(WriteFileContents(program + QStringLiteral("/files.dat"), stored.toUtf8() + "\r\n"));
    // The activity log cannot be written: a folder holds its place.
    QFile::remove(program + QStringLiteral("/upload.log"));
    // A folder under the log's name makes opening it for writing fail whatever the user's rights
    // are, which a read-only file would not do for root.
    QVERIFY(QDir().mkpath(program + QStringLiteral("/upload.log")));
    ResetProgramState();
    OpenUiThreadCalls();
    MainFormSetup setup;
    setup.ProcessArguments = {QStringLiteral("parcelo-uploader"), named};
    setup.Arguments = {named};
    setup.UploadWorker = false;
    TMainForm form(std::move(setup));

    DialogAnswerer answers;
    // The answers are used in order: Ok for the log warning, Yes for the file named at the start,
    // Yes for the dropped one.
    answers.thenClick(QMessageBox::Ok).thenClick(QMessageBox::Yes).thenClick(QMessageBox::Yes);
    form.FormCreate();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Compared without waiting, so both dialogs must have been shown by the time the window is
    // exposed. The third answer is still unused here.
    QCOMPARE(answers.shown, (QStringList{QStringLiteral("Soubor ") + program
                                             + QStringLiteral("/upload.log není obyčejný soubor, ale složka."),
                                         QStringLiteral("Chcete přidat 1 soubor do fronty?")}));
    const QueueModel &queue = QueueOf(form);
    QCOMPARE(queue.count(), 2);
    QCOMPARE(queue.row(1).File, named);
    // The rest of the start ran: the actions are on and the queue takes drops.
    QVERIFY(form.findChild<QAction *>(QStringLiteral("ActionPridatSoubor"))->isEnabled());
    // The events only point to this object, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    // A table view receives its drags through the viewport, the child widget that covers its
    // scrolled area.
    QWidget *viewport = form.findChild<QTableView *>(QStringLiteral("GridFiles"))->viewport();
    const QPoint at = viewport->rect().center();
    // A drop is preceded by an enter event that the target accepts, so the two are sent in that
    // order.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QVERIFY(drop.isAccepted());
    // The drop is accepted at once, while the row may follow later, after the question has been
    // answered.
    QTRY_COMPARE(queue.count(), 3);
    QCOMPARE(queue.row(2).File, dropped);
    QCOMPARE(answers.shown.size(), 3);
    QCOMPARE(answers.unexpected, 0);
    form.hide();
    // Frees the log's name again for the tests that follow in the same folder.
    QVERIFY(QDir(program + QStringLiteral("/upload.log")).removeRecursively());
}

void TestHandOverWindow::historyRowsOfARunWithoutAWindowAreStoredOnce()
{
    const QString program = folder.filePath(QStringLiteral("program"));
    const QString historyFile = program + QStringLiteral("/log.dat");
    // Gives the bytes expected in log.dat for one row: four quoted fields with commas between
    // them, ended by CRLF. A row without an address, such as "/running", has an empty pair of
    // quotes as its third field. Quotes inside a field are not escaped, so the test rows contain
    // none.
    auto line = [](const THistoryRow &row) -> QByteArray {
        return "\"" + row.Time.toString().toUtf8() + "\",\"" + row.File.toString().toUtf8() + "\",\"" + row.Url.toString().toUtf8() + "\",\""
               + row.Result.toUtf8() + "\"\r\n";
    };
    const THistoryRow old = HistoryRowOf("1.1.2026 10:00:00", "/old", "http://x/old", "v pořádku");
    const std::vector<THistoryRow> early{HistoryRowOf("2.1.2026 10:00:00", "/early", "http://x/1", "v pořádku")};
    const std::vector<THistoryRow> running{HistoryRowOf("2.1.2026 10:00:01", "/running", QString(), "chyba přenosu"),
                                           HistoryRowOf("2.1.2026 10:00:02", "/running 2", "http://x/2", "v pořádku")};
    const std::vector<THistoryRow> handed{HistoryRowOf("2.1.2026 10:00:03", "/handed", "http://x/3", "v pořádku")};
    const std::vector<THistoryRow> ending{HistoryRowOf("2.1.2026 10:00:04", "/ending", "http://x/4", "v pořádku")};
    QVERIFY(WriteFileContents(historyFile, line(old)));
    // A stored file that is gone: its warning is open while the load runs,
    // before the history is read.
    QVERIFY(WriteFileContents(program + QStringLiteral("/files.dat"),
                              folder.filePath(QStringLiteral("gone")).toUtf8() + "\r\n"));
    ResetProgramState();
    OpenUiThreadCalls();
    MainFormSetup setup;
    setup.UploadWorker = false;
    // Held by pointer so that the window can be destroyed before the last look at the file.
    auto form = std::make_unique<TMainForm>(std::move(setup));
    SingleInstance::Claim claim = SingleInstance::ClaimInstance(program, {});
    QCOMPARE(claim.outcome, SingleInstance::Claim::Outcome::Listening);
    form->AdoptSingleInstance(std::move(claim.instance));

    // Each run without a window stores its rows in log.dat itself, then tells
    // the window beside whose event loop it runs.
    auto store = [&](const std::vector<THistoryRow> &rows) {
        // Takes the place in the file of each appended row, in the order of the rows. What the
        // window is told later is the row paired with that place.
        std::vector<HistoryFilePlace> places;
        const WriteError failed = AppendHistoryRows(historyFile, rows, {}, &places);
        std::vector<PlacedHistoryRow> placed;
        for (size_t i = 0; i < rows.size(); ++i)
            placed.push_back({rows[i], places.at(i)});
        return std::pair{failed, placed};
    };
    auto tell = [&](const std::vector<PlacedHistoryRow> &rows) {
        std::atomic<int> told{-1};
        // Sent from a second thread because the window answers from the event loop that the wait
        // below keeps running. The value goes from -1 to 1 or 0 when the call returns.
        std::thread sender([&] { told = ShowStoredRowsInWindow(rows, program) ? 1 : 0; });
        const bool ended = QTest::qWaitFor([&] { return told.load() >= 0; }, 20000);
        // The thread refers to local variables, so it is joined before they go out of scope, also
        // when the wait has run out.
        sender.join();
        return ended && told == 1;
    };
    bool earlyTold = false;
    DialogAnswerer answers;
    answers.then([&](QDialog *warning) {
        // The row is stored and told before the warning is closed. The load then finds it in the
        // file while the window has also been told of it, which is the duplicate this part is
        // about. Nothing is told if storing failed.
        const auto [failed, placed] = store(early);
        earlyTold = !failed && tell(placed);
        DialogAnswerer::click(QMessageBox::Ok)(warning);
    });
    form->FormCreate();
    form->show();
    QCOMPARE(answers.shown.size(), 1);
    QVERIFY(earlyTold);
    // Read by the load that came after it, and told as well: shown once.
    const HistoryModel &history = HistoryOf(*form);
    // Reads the model afresh at each call through a reference into the form, so it must not be
    // called once the form is gone.
    auto files = [&history] {
        QStringList files;
        for (int i = 0; i < history.count(); ++i)
            files.append(history.row(i).File.toString());
        return files;
    };
    QCOMPARE(files(), (QStringList{"/old", "/early"}));

    // While the window runs they are shown at once, each once however often
    // told; the file has each row once and is not written again.
    const auto [runningFailed, runningPlaced] = store(running);
    QVERIFY(!runningFailed);
    QVERIFY(tell(runningPlaced));
    QVERIFY(tell(runningPlaced));
    // Two rows told twice add two lines, not four.
    QCOMPARE(files(), (QStringList{"/old", "/early", "/running", "/running 2"}));
    // Rows handed over to be stored (by a run of an older version) go in
    // through the same journal.
    std::atomic<int> outcome{-1};
    // These rows are sent without places and have not been written by the sender, so the window
    // has to store them itself. Peek is dereferenced directly because the form holds the claim on
    // this folder.
    std::thread older([&] {
        outcome = int(SingleInstance::SendFrame(*InstanceLock::Peek(program), HandOverFrame::EncodeHistoryRows(handed),
                                                10000));
    });
    QVERIFY(QTest::qWaitFor([&] { return outcome.load() >= 0; }, 20000));
    older.join();
    QCOMPARE(outcome.load(), int(SingleInstance::HandOverOutcome::Taken));
    // The sender may learn that its frame was taken before the row is shown, hence the wait.
    QTRY_COMPARE(files(), (QStringList{"/old", "/early", "/running", "/running 2", "/handed"}));
    const QByteArray stored = line(old) + line(early[0]) + line(running[0]) + line(running[1]) + line(handed[0]);
    QCOMPARE(FileContents(historyFile), stored);
    QVERIFY(form->close());
    // Closing leaves the file as it was, byte for byte.
    QCOMPARE(FileContents(historyFile), stored);

    // A window that has saved for its end takes nothing more; the rows are
    // in the file all the same, and the run is not held up.
    auto *server = TMainForm::TestAccess::session(*form).findChild<QLocalServer *>();
    // A closed window is not yet a destroyed one: its server object still exists, so the next run
    // meets a window at its end and not an empty place.
    QVERIFY(server);
    const auto [endingFailed, endingPlaced] = store(ending);
    QVERIFY(!endingFailed);
    // The call reports success although the window has already closed, so its result does not
    // prove that the row is displayed.
    QVERIFY(tell(endingPlaced));
    form.reset();
    // The last line comes from the store call above. Destroying the window has neither repeated
    // nor dropped it.
    QCOMPARE(FileContents(historyFile), stored + line(ending[0]));
    QCOMPARE(answers.unexpected, 0);
}

// Files a later start hands over join the queue without a word where the
// queue is shown; behind the history page the status bar says so.
void TestHandOverWindow::filesHandedOverBehindTheHistoryAreNoted()
{
    const QString program = folder.filePath(QStringLiteral("program"));
    // Emptied so that paths left by the earlier tests neither fill the queue nor raise a warning.
    QVERIFY(WriteFileContents(program + QStringLiteral("/files.dat"), QByteArray()));
    ResetProgramState();
    OpenUiThreadCalls();
    MainFormSetup setup;
    setup.UploadWorker = false;
    TMainForm form(std::move(setup));
    SingleInstance::Claim claim = SingleInstance::ClaimInstance(program, {});
    QCOMPARE(claim.outcome, SingleInstance::Claim::Outcome::Listening);
    form.AdoptSingleInstance(std::move(claim.instance));
    form.FormCreate();
    form.show();
    auto *note = form.findChild<QLabel *>(QStringLiteral("StatusPanelNote"));
    auto *pages = form.findChild<QTabWidget *>(QStringLiteral("MainPageControl"));
    const QueueModel &queue = QueueOf(form);
    DialogAnswerer answers;
    auto handOver = [&](const QStringList &files) {
        // Lined up before the start runs, because the question can appear as soon as events are
        // processed. One answer serves one hand-over, however many files it has.
        answers.thenClick(QMessageBox::Yes);
        std::atomic<int> outcome{-1};
        std::thread start([&] { outcome = int(SingleInstance::ClaimInstance(program, {.Arguments = files}).outcome); });
        // Reading the count after the thread has started is still in time: the queue is filled
        // from this thread's event loop, which has not run since.
        const int before = queue.count();
        const bool queued = QTest::qWaitFor([&] { return queue.count() == before + files.size(); }, 20000);
        start.join();
        return queued && outcome == int(SingleInstance::Claim::Outcome::HandedOver);
    };

    pages->setCurrentIndex(1);
    QVERIFY(handOver({MakeFile(folder.filePath(QStringLiteral("a")), 1)}));
    // Not waited for, so the note has to be there once the file is queued and its start has ended.
    QCOMPARE(note->text(), QStringLiteral("Do fronty přibyl 1 soubor"));
    QVERIFY(note->isVisible());
    // On the queue page the two more come without a note.
    pages->setCurrentIndex(0);
    QVERIFY(handOver({MakeFile(folder.filePath(QStringLiteral("b")), 1), MakeFile(folder.filePath(QStringLiteral("c")), 1)}));
    // The note of the first hand-over may still stand, so the check rules out the text for two
    // files and does not ask for an empty label.
    QVERIFY2(note->text() != QLatin1String("Do fronty přibyly 2 soubory"), qPrintable(note->text()));
    QCOMPARE(answers.shown, (QStringList{QStringLiteral("Chcete přidat 1 soubor do fronty?"),
                                         QStringLiteral("Chcete přidat 2 soubory do fronty?")}));
    QCOMPARE(answers.unexpected, 0);
    form.hide();
}

// Supplies a main function with the application object that widgets need. The moc output is
// included below because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(TestHandOverWindow)
#include "tst_handoverwindow.moc"
