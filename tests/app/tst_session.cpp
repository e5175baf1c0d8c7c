// SPDX-License-Identifier: GPL-3.0-or-later

// A run of the program without its window: the session against the
// stand-in service, its questions answered through the prompt seam.

#include "app/actionstates.h"
#include "app/session.h"
#include "app/transferdisplay.h"
#include "core/definitions.h"
#include "core/handover.h"
#include "core/historymodel.h"
#include "core/historyview.h"
#include "core/instancelock.h"
#include "core/programfolder.h"
#include "core/queuemodel.h"
#include "core/singleinstance.h"
#include "core/uithreadcall.h"
#include "core/userprompt.h"
#include "upload/networkreachability.h"
#include "upload/threadupload.h"
#include "support/randombytes.h"
#include "support/standin.h"
#include "support/testfiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>

namespace {

constexpr int Timeout = 30000;
const QString Sent = QStringLiteral("v pořádku");
const QString Stopped = QStringLiteral("zastaveno");
const QString AbortQuestion = QStringLiteral("Přerušit přenos?");

// The question expected from addPaths, with the Czech plural worked out here apart from the
// program's own: 1 takes "soubor", 2 to 4 "soubory", 5 and more "souborů". For 3 files it reads
// "Chcete přidat 3 soubory do fronty?".
QString addQuestion(int files)
{
    const QString form = files == 1 ? QStringLiteral("soubor") : files <= 4 ? QStringLiteral("soubory") : QStringLiteral("souborů");
    return QStringLiteral("Chcete přidat %1 %2 do fronty?").arg(files).arg(form);
}

// The user, as the session asks: every question must have its answer in
// the script, and every one asked is recorded.
class ScriptedPrompt final : public IUserPrompt
{
public:
    void ShowWarning(const QString &text) override { warnings << text; }
    // The text is recorded before the script is looked at, so even an unexpected question shows up
    // in asked. Such a question is answered No, which lets the session carry on, and cleanup then
    // fails the test over the unanswered entry.
    bool Confirm(const QString &text, Sign) override
    {
        asked << text;
        if (answers.empty()) {
            unanswered << text;
            return false;
        }
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void ShowError(const QString &text) override { errors << text; }
    void ShowMissingFiles(const QStringList &paths) override { warnings << paths; }
    bool Ending() const override { return refusing; }
    // No test expects the dialog, so opening it counts as an unanswered question and fails the
    // test in cleanup.
    bool EditSettings() override
    {
        unanswered << QStringLiteral("the settings dialog");
        return false;
    }
    // Only the flag changes. Confirm goes on recording, so a question put after the session has
    // begun to end would still be noticed.
    void RefuseAll() override { refusing = true; }

    // Taken from the front, one for each question. Tests assign the whole list anew before a step;
    // cleanup wants it used up, so an answer too many fails the test as surely as one too few.
    std::deque<bool> answers;
    // Grows over the whole test and is not cleared between steps, hence the comparisons with its
    // last entry or with an earlier size.
    QStringList asked;
    QStringList unanswered;
    // Holds warning texts and the paths of missing files alike, so an empty list rules out both.
    QStringList warnings;
    QStringList errors;
    bool refusing = false;
};

// The network as the test says: always there.
class OnlineNetwork final : public INetworkReachability
{
public:
    // A fixed answer keeps the runs independent of the state of the network on the machine that
    // runs the tests.
    bool Offline() const override { return false; }
};

} // namespace

// Qt Test calls the private slots: initTestCase once, init and cleanup around each test and around
// each row of its table, and a method ending in _data to fill the table of the test it is named
// after. The pointers below are therefore new for each row, while home serves the whole run.
class TestSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void queueRunSendsEveryFile();
    void stopBreaksTheTransferOffAndKeepsTheFile();
    void closeDuringATransfer_data();
    void closeDuringATransfer();
    void terminationSavesWithoutAQuestion();
    void handOverIsQueuedAfterTheQuestion();
    void actionStatesFollowThePageAndTheRows_data();
    void actionStatesFollowThePageAndTheRows();
    void editsOfSeveralQueueRows_data();
    void editsOfSeveralQueueRows();
    void filesDroppedBetweenRows();
    void skipPutsTheFileLastWithoutARow();
    void whatTheDesktopHearsOfEachFile();
    void removedHistoryRowsStayRemoved();

private:
    // A session talking to the stand-in, started as the window starts it.
    bool open(bool worker = true);
    QString makeFile(const QString &name, qsizetype size);
    // Queues a file that the speed cap makes slow to send, switches sending
    // on, and returns the file once it is going out.
    QString startSlowTransfer(const QString &name);
    QStringList queued() const;
    // Fake files "/q/1" to "/q/n", sending switched on or off.
    void fillQueue(int files, bool sending);
    // The numbers of those files as the queue holds them: "1 3 2".
    QString queueOrder() const;
    // The history's results, oldest first.
    QStringList results() const;

    QTemporaryDir home;
    // The files to upload live here, apart from the program folder under home, so a test can look
    // at the program's stored files without meeting its own.
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<StandIn> standIn;
    // Owned here; SetPrompt gets the bare pointer, so the object has to outlive its registration.
    std::unique_ptr<ScriptedPrompt> prompt;
    std::unique_ptr<Session> session;
};

void TestSession::initTestCase()
{
    QVERIFY(home.isValid());
    // Set before the first init, because init deletes whatever folder ProgramFolder() names. The
    // path is encoded as the file system wants it, since the temporary folder's name need not be
    // ASCII.
    qputenv("PARCELO_UPLOADER_HOME", QFile::encodeName(home.filePath(QStringLiteral("program"))));
}

// The folder is emptied before a session exists, so no queue, history or log of an earlier test
// can be loaded. The prompt is registered here too, ahead of open(), so that it is in place for
// the session's first question.
void TestSession::init()
{
    QDir(ProgramFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(ProgramFolder()));
    scratch = std::make_unique<QTemporaryDir>();
    ResetProgramState();
    OpenUiThreadCalls();
    prompt = std::make_unique<ScriptedPrompt>();
    SetPrompt(prompt.get());
}

// Takes things down in the order of their use: sending off, then the session with its worker, then
// the service and the files that worker was using. The prompt is unregistered once the session is
// gone, but the object stays for the comparisons. A failed comparison returns at once and skips
// the last line, which is one reason why init resets the program's state as well.
void TestSession::cleanup()
{
    UploadSwitch = false;
    session.reset();
    standIn.reset();
    scratch.reset();
    SetPrompt(nullptr);
    // Every question the session asked had its answer.
    QCOMPARE(prompt->unanswered, QStringList());
    // An answer left over means that a question the test counted on was never asked.
    QCOMPARE(prompt->answers.size(), size_t(0));
    ResetProgramState();
}

// Returns false instead of using QVERIFY, whose plain return does not fit a function with a
// result; callers wrap the call in QVERIFY themselves. With worker false it reports success
// without looking for a running worker.
bool TestSession::open(bool worker)
{
    standIn = std::make_unique<StandIn>();
    if (!standIn->start({QStringLiteral("--account"), QStringLiteral("demo:heslo")})) {
        qWarning("stand-in: %s", qPrintable(standIn->error()));
        return false;
    }
    SessionSetup setup;
    setup.ServiceHost = standIn->host();
    setup.UploadWorker = worker;
    setup.Network = std::make_shared<OnlineNetwork>();
    // A single wait of 10 ms, so that a file that cannot be sent is given up quickly instead of
    // holding the test up.
    setup.RetryWaits = std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(10)};
    session = std::make_unique<Session>(std::move(setup));
    session->start();
    session->creationFinished();
    // Set once the session has started but while sending is still off, so the login is in place
    // before the first upload.
    LoginName.set(QStringLiteral("demo"));
    LoginPassword.set(QStringLiteral("heslo"));
    return !worker || (session->uploadWorker() && session->uploadWorker()->isRunning());
}

QString TestSession::makeFile(const QString &name, qsizetype size)
{
    const QString path = scratch->filePath(name);
    // A test without its file would prove nothing, so a failed write ends the whole program rather
    // than one test.
    if (!WriteFileContents(path, RandomBytes(size)))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Needs an open session with an empty queue and sending off, since it scripts one answer only, the
// one for adding the file. 2048 KiB at 100 KiB/s take about 20 s, which leaves the caller time to
// act. The path returned is the one the session announced, not the one created here, so comparing
// it shows that the right file went out; it is empty when nothing started in time.
QString TestSession::startSlowTransfer(const QString &name)
{
    // 100 KiB/s for 2 MiB: long enough to be stopped in the middle.
    MaxBaud = 800;
    const QString file = makeFile(name, 2 * 1024 * 1024);
    prompt->answers = {true};
    session->addPaths({file});
    // Attached before sending is switched on; a spy made later could miss the signal.
    QSignalSpy starting(session.get(), &Session::fileStarting);
    session->toggleSending();
    // Waits for both: the signal announces the file, and TransferInProgress is what the callers
    // rely on when they stop, skip or close. The wait runs the event loop, through which the
    // worker's news reaches this thread.
    if (!QTest::qWaitFor([&] { return !starting.isEmpty() && TransferInProgress; }, Timeout))
        return {};
    return starting.first().at(0).toString();
}

QStringList TestSession::queued() const
{
    QStringList files;
    for (int i = 0; i < session->queue().count(); ++i)
        files << session->queue().row(i).File.toString();
    return files;
}

// Puts rows straight into the model, past addPaths and its question, since the files do not exist.
// Callers open without a worker, so nothing tries to send them. With sending true the queue looks
// as it does during a transfer, file 1 being the one under way.
void TestSession::fillQueue(int files, bool sending)
{
    {
        // The inner block ends the hold before the switch and the model's sending mark are set;
        // the lock covers the appends alone.
        LockHold hold(QueueLock);
        for (int i = 1; i <= files; ++i)
            session->queue().append(QueueRowOf(QStringLiteral("/q/%1").arg(i), uint64_t(i)));
    }
    UploadSwitch = sending;
    session->queue().setSending(sending);
}

QString TestSession::queueOrder() const
{
    QStringList numbers;
    // Cuts off the three characters "/q/", so it fits only the names fillQueue makes: "/q/12"
    // gives "12".
    for (const QString &file : queued())
        numbers << file.mid(3);
    return numbers.join(QLatin1Char(' '));
}

QStringList TestSession::results() const
{
    QStringList texts;
    for (int i = 0; i < session->history().count(); ++i)
        texts << session->history().row(i).Result;
    return texts;
}

void TestSession::queueRunSendsEveryFile()
{
    QVERIFY(open());
    // The second name has diacritics and a space, so the comparison of history paths below also
    // shows that such a name comes through queue and upload unchanged.
    const QStringList files{makeFile(QStringLiteral("a.txt"), 10), makeFile(QStringLiteral("žluťoučký kůň.bin"), 200000),
                            makeFile(QStringLiteral("c"), 3000)};
    prompt->answers = {true};
    session->addPaths(files);
    QCOMPARE(prompt->asked, QStringList{addQuestion(3)});
    QCOMPARE(queued(), files);

    int historyChanges = 0, queueChanges = 0;
    // The signal has to come ahead of the change. The history must still hold 0, 1 and 2 rows at
    // its three announcements, and the queue 3, 2 and 1 files; the postfix increments count the
    // announcements for the check at the end. A QCOMPARE that fails in here leaves only the
    // lambda, but the test is still marked as failed.
    connect(session.get(), &Session::workerChanging, this, [&](Session::WorkerChange change) {
        // The model has not changed yet.
        if (change == Session::WorkerChange::History)
            QCOMPARE(session->history().count(), historyChanges++);
        else
            QCOMPARE(session->queue().count(), 3 - queueChanges++);
    });
    bool connected = false;
    // Gathered with |= because the panels are shown many times over and a later text may differ;
    // one sighting is enough.
    connect(&session->transfer(), &TransferDisplay::panelsShown, this,
            [&](const std::array<QString, 4> &texts, const QString &, bool) { connected |= texts[0] == QStringLiteral("Připojen"); });
    QSignalSpy switched(session.get(), &Session::sendingSwitched);
    session->toggleSending();
    QVERIFY(UploadSwitch);
    QCOMPARE(switched.size(), 1);
    // Sending on with an empty queue asked nothing more.
    QCOMPARE(prompt->asked.size(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(session->history().count(), 3, Timeout);
    // Waited for separately: the last history row can arrive while its file is still in the queue.
    QTRY_COMPARE(session->queue().count(), 0);
    QCOMPARE(results(), (QStringList{Sent, Sent, Sent}));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(session->history().row(i).File.toString(), files[i]);
        QVERIFY(session->history().row(i).Url.toString().startsWith(QStringLiteral("http://")));
    }
    // Exactly three, so no file went out twice.
    QCOMPARE(standIn->uploads().size(), 3);
    // Before each row came and each file left, the window heard of it.
    QCOMPARE(historyChanges, 3);
    QCOMPARE(queueChanges, 3);
    // The first panel told of the connection.
    QVERIFY(connected);
}

// The switch goes off as soon as the question is answered, but the worker breaks off in its own
// time, hence the waits for the history row and for TransferInProgress. The row's text is what
// proves the stop: left alone, the file would also end within the timeout, but as sent. A stopped
// file gets a row without an address and keeps its place in the queue.
void TestSession::stopBreaksTheTransferOffAndKeepsTheFile()
{
    QVERIFY(open());
    const QString file = startSlowTransfer(QStringLiteral("velký.bin"));
    QCOMPARE(file, scratch->filePath(QStringLiteral("velký.bin")));

    // Start / Stop with files queued asks first; Yes switches off.
    prompt->answers = {true};
    session->toggleSending();
    QCOMPARE(prompt->asked.last(), AbortQuestion);
    QVERIFY(!UploadSwitch);
    QTRY_COMPARE_WITH_TIMEOUT(session->history().count(), 1, Timeout);
    QCOMPARE(results(), QStringList{Stopped});
    QVERIFY(session->history().row(0).Url.isEmpty());
    QTRY_VERIFY(!TransferInProgress);
    QCOMPARE(queued(), QStringList{file});
}

// The one value is both the answer to the question and the result expected from requestClose: No
// keeps the program open, Yes closes it.
void TestSession::closeDuringATransfer_data()
{
    QTest::addColumn<bool>("abort");
    QTest::newRow("the user goes on") << false;
    QTest::newRow("the user breaks it off") << true;
}

// Both rows begin with a slow transfer under way. After No the test leaves it running and cleanup
// takes the session down; after Yes the stop, the save and the close have to be finished by the
// time requestClose returns, so the checks that follow do not wait.
void TestSession::closeDuringATransfer()
{
    QFETCH(bool, abort);
    QVERIFY(open());
    const QString file = startSlowTransfer(QStringLiteral("dlouhý.bin"));
    QVERIFY(!file.isEmpty());

    QSignalSpy closed(session.get(), &Session::closed);
    QSignalSpy saving(session.get(), &Session::aboutToSave);
    prompt->answers = {abort};
    QCOMPARE(session->requestClose(), abort);
    QCOMPARE(prompt->asked.last(), AbortQuestion);
    if (!abort) {
        // Nothing stopped, nothing saved: the transfer goes on.
        QCOMPARE(session->phase(), Session::Phase::Running);
        QVERIFY(closed.isEmpty());
        QVERIFY(saving.isEmpty());
        QVERIFY(TransferInProgress);
        QVERIFY(session->uploadWorker()->isRunning());
        // init emptied the program folder, so a queue file here could only come from a save during
        // this test.
        QVERIFY(!QFile::exists(ProgramFilePath(QueueFileName)));
        return;
    }
    QCOMPARE(session->phase(), Session::Phase::Closed);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.first().at(0).toInt(), 0);
    QCOMPARE(saving.size(), 1);
    // The worker was given its moment: the stopped file has its row, saved,
    // and stays first in the saved queue.
    QVERIFY(session->uploadWorker()->isFinished());
    QCOMPARE(results(), QStringList{Stopped});
    // The stored queue is one path to a line, in the file system's encoding and ended by CR LF.
    QCOMPARE(FileContents(ProgramFilePath(QueueFileName)), QFile::encodeName(file) + "\r\n");
    QVERIFY(FileContents(ProgramFilePath(HistoryFileName)).contains(Stopped.toUtf8()));
    // A second request closes at once, without a question.
    const qsizetype asked = prompt->asked.size();
    QVERIFY(session->requestClose());
    QCOMPARE(prompt->asked.size(), asked);
}

// Unlike requestClose, the request gives no result to check; the closed signal tells when the work
// is done. No answer is scripted beyond the one startSlowTransfer uses, so the unchanged size of
// asked shows that the transfer was broken off without consulting the user, while the file stays
// in the saved queue.
void TestSession::terminationSavesWithoutAQuestion()
{
    QVERIFY(open());
    const QString file = startSlowTransfer(QStringLiteral("soubor.bin"));
    QVERIFY(!file.isEmpty());

    QSignalSpy closed(session.get(), &Session::closed);
    const qsizetype asked = prompt->asked.size();
    session->requestTermination();
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, Timeout);
    QCOMPARE(closed.first().at(0).toInt(), 0);
    QCOMPARE(prompt->asked.size(), asked);
    QVERIFY(prompt->refusing);
    QVERIFY(session->ending());
    QCOMPARE(FileContents(ProgramFilePath(QueueFileName)), QFile::encodeName(file) + "\r\n");
    // Closed: a close box now closes at once.
    QVERIFY(session->requestClose());
    QCOMPARE(prompt->asked.size(), asked);
}

// The test's own claim plays the running program and is given to the session; a second claim then
// plays a later start. Without a worker the file handed over stays in the queue, where it can be
// compared.
void TestSession::handOverIsQueuedAfterTheQuestion()
{
    QVERIFY(open(false));
    SingleInstance::Claim running = SingleInstance::ClaimInstance(ProgramFolder(), {});
    QVERIFY(running.instance);
    session->adoptSingleInstance(std::move(running.instance));
    const QString file = makeFile(QStringLiteral("předaný.txt"), 5);
    QSignalSpy raised(session.get(), &Session::raiseRequested);
    prompt->answers = {true};
    // A later start, started in the scratch folder, names the file relative to it.
    std::atomic<int> outcome{-1};
    // On a thread of its own, so that this one stays free to run the event loop in the wait below,
    // where the session can take the hand-over.
    std::thread later([&] {
        outcome = int(SingleInstance::ClaimInstance(ProgramFolder(),
                                                    {.Arguments = {QStringLiteral("předaný.txt")},
                                                     .ActivationToken = QStringLiteral("token-7"),
                                                     .WorkingFolder = scratch->path()})
                          .outcome);
    });
    QTRY_COMPARE_WITH_TIMEOUT(outcome.load(), int(SingleInstance::Claim::Outcome::HandedOver), Timeout);
    later.join();
    // Waited for, because the later start can have its outcome before the session has put the
    // question and queued the file.
    QTRY_COMPARE(queued(), QStringList{file});
    QCOMPARE(prompt->asked, QStringList{addQuestion(1)});
    QCOMPARE(raised.size(), 1);
    // The token has to arrive unchanged, as it was given by the later start.
    QCOMPARE(raised.first().at(0).toString(), QStringLiteral("token-7"));
    // The hand-over is in the activity log, the path made absolute.
    QVERIFY(FileContents(ProgramFilePath(ActivityLogFileName)).contains(QFile::encodeName(file)));
}

// Lets the type be carried by a table column and by QFETCH. It specialises a Qt template and so
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(ActionStates)

namespace {

// Builds the expected states from the names of the enabled actions; members not named keep their
// defaults. The chain of conditions yields the member itself, which is why it can be assigned to.
// "RemoveRows" stands for RemoveHistoryRows, and the last branch takes whatever matched nothing
// before it, so a new action needs a branch of its own ahead of Settings.
ActionStates statesOf(std::initializer_list<const char *> enabled)
{
    ActionStates states;
    for (const char *name : enabled) {
        const QByteArray n(name);
        (n == "AddFiles"        ? states.AddFiles
         : n == "AddFolder"     ? states.AddFolder
         : n == "Remove"        ? states.Remove
         : n == "ClearQueue"    ? states.ClearQueue
         : n == "MoveUp"        ? states.MoveUp
         : n == "MoveDown"      ? states.MoveDown
         : n == "CopyUrl"       ? states.CopyUrl
         : n == "ShowUrl"       ? states.ShowUrl
         : n == "ClearHistory"  ? states.ClearHistory
         : n == "SendAgain"     ? states.SendAgain
         : n == "Skip"          ? states.Skip
         : n == "Postpone"      ? states.Postpone
         : n == "CopyPath"      ? states.CopyPath
         : n == "OpenFolder"    ? states.OpenFolder
         : n == "OpenUrl"       ? states.OpenUrl
         : n == "RemoveRows"    ? states.RemoveHistoryRows
         : n == "ShutdownAfter" ? states.ShutdownAfter
                                : states.Settings) = true;
    }
    return states;
}

} // namespace

// queueRow counts from 1 and historyRow from 0, as ViewState is given them. The rows for three
// files go through the ends of the queue: the first lacks MoveUp, the last lacks both MoveDown and
// Postpone, and the middle one has them all. On the history page the sent row alone has an address
// to copy or open, and the other two offer SendAgain instead.
void TestSession::actionStatesFollowThePageAndTheRows_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("historyPage");
    QTest::addColumn<int>("queueRow");
    QTest::addColumn<int>("historyRow"); // of rows sent, failed, stopped; -1 none
    QTest::addColumn<ActionStates>("expected");
    QTest::newRow("queue page, empty queue")
        << 0 << false << 1 << -1
        << statesOf({"AddFiles", "AddFolder", "ClearQueue", "ShutdownAfter", "Settings"});
    QTest::newRow("queue page, one file")
        << 1 << false << 1 << -1
        << statesOf({"AddFiles", "AddFolder", "Remove", "ClearQueue", "CopyPath", "OpenFolder", "ShutdownAfter",
                     "Settings"});
    QTest::newRow("queue page, first of three")
        << 3 << false << 1 << -1
        << statesOf({"AddFiles", "AddFolder", "Remove", "ClearQueue", "MoveDown", "Postpone", "CopyPath",
                     "OpenFolder", "ShutdownAfter", "Settings"});
    QTest::newRow("queue page, middle of three")
        << 3 << false << 2 << -1
        << statesOf({"AddFiles", "AddFolder", "Remove", "ClearQueue", "MoveUp", "MoveDown", "Postpone", "CopyPath",
                     "OpenFolder", "ShutdownAfter", "Settings"});
    QTest::newRow("queue page, last of three")
        << 3 << false << 3 << -1
        << statesOf({"AddFiles", "AddFolder", "Remove", "ClearQueue", "MoveUp", "CopyPath", "OpenFolder",
                     "ShutdownAfter", "Settings"});
    QTest::newRow("history page, a row sent")
        << 3 << true << 2 << 0
        << statesOf({"CopyUrl", "OpenUrl", "ShowUrl", "ClearHistory", "CopyPath", "OpenFolder", "RemoveRows",
                     "ShutdownAfter", "Settings"});
    QTest::newRow("history page, a row failed")
        << 3 << true << 2 << 1
        << statesOf({"ShowUrl", "ClearHistory", "SendAgain", "CopyPath", "OpenFolder", "RemoveRows", "ShutdownAfter",
                     "Settings"});
    QTest::newRow("history page, a row stopped")
        << 3 << true << 2 << 2
        << statesOf({"ShowUrl", "ClearHistory", "SendAgain", "CopyPath", "OpenFolder", "RemoveRows", "ShutdownAfter",
                     "Settings"});
    QTest::newRow("history page, no row")
        << 0 << true << 1 << -1 << statesOf({"ShowUrl", "ClearHistory", "ShutdownAfter", "Settings"});
}

// The history gets its three rows in each case, even for the queue page; what differs is the
// number of files and the view handed to actionStates.
void TestSession::actionStatesFollowThePageAndTheRows()
{
    QFETCH(int, files);
    QFETCH(bool, historyPage);
    QFETCH(int, queueRow);
    QFETCH(int, historyRow);
    QFETCH(ActionStates, expected);
    QVERIFY(open(false));
    if (files > 0) {
        QStringList paths;
        for (int i = 0; i < files; ++i)
            paths << makeFile(QStringLiteral("f%1").arg(i), 1);
        prompt->answers = {true};
        session->addPaths(paths);
        QCOMPARE(session->queue().count(), files);
    }
    HistoryModel &history = session->history();
    // The order matters: the table's historyRow picks 0 for the sent row, 1 for the failed one and
    // 2 for the stopped one.
    history.append(HistoryRowOf(QStringLiteral("1.1.2027 10:00:00"), QStringLiteral("/a"),
                                QStringLiteral("http://x/1"), Sent));
    history.append(
        HistoryRowOf(QStringLiteral("1.1.2027 10:00:01"), QStringLiteral("/b"), QString(), QStringLiteral("chyba přenosu")));
    history.append(HistoryRowOf(QStringLiteral("1.1.2027 10:00:02"), QStringLiteral("/c"), QString(), Stopped));

    ViewState view;
    view.HistoryPage = historyPage;
    view.QueueRow = queueRow;
    view.HistoryRow = historyRow;
    if (historyRow >= 0)
        view.HistoryRows = {historyRow};
    const ActionStates states = session->actionStates(view);
    // Compared one by one so that a failure names the action.
    QCOMPARE(states.AddFiles, expected.AddFiles);
    QCOMPARE(states.AddFolder, expected.AddFolder);
    QCOMPARE(states.Remove, expected.Remove);
    QCOMPARE(states.ClearQueue, expected.ClearQueue);
    QCOMPARE(states.MoveUp, expected.MoveUp);
    QCOMPARE(states.MoveDown, expected.MoveDown);
    QCOMPARE(states.CopyUrl, expected.CopyUrl);
    QCOMPARE(states.ShowUrl, expected.ShowUrl);
    QCOMPARE(states.ClearHistory, expected.ClearHistory);
    QCOMPARE(states.SendAgain, expected.SendAgain);
    QCOMPARE(states.Postpone, expected.Postpone);
    QCOMPARE(states.CopyPath, expected.CopyPath);
    QCOMPARE(states.OpenFolder, expected.OpenFolder);
    QCOMPARE(states.OpenUrl, expected.OpenUrl);
    QCOMPARE(states.RemoveHistoryRows, expected.RemoveHistoryRows);
    // Catches what the single comparisons leave out: Skip, ShutdownAfter and Settings.
    QVERIFY(states == expected);
}

// Needed for the column of picked rows in the table that follows.
Q_DECLARE_METATYPE(std::vector<int>)

void TestSession::editsOfSeveralQueueRows_data()
{
    // While sending, file 1 is in transfer and has to stay first. If that leaves nothing to do,
    // the user is warned; if other picked files could still be edited, they are, and a note tells
    // of the one left out. No row of the table expects both.
    QTest::addColumn<bool>("sending");
    QTest::addColumn<QString>("edit");     // remove, up, down, to N (before row N, from 1), postpone
    QTest::addColumn<std::vector<int>>("rows"); // picked, from 1, in the order a selection may give them
    QTest::addColumn<QString>("order");    // the queue of files 1 to 5 afterwards
    QTest::addColumn<bool>("warned");      // "S přenášeným souborem nelze manipulovat."
    QTest::addColumn<QString>("note");
    using Rows = std::vector<int>;
    // Two wordings for the file left out: removal leaves it in the queue, a move leaves it in its
    // place.
    const QString stayedQueued = QStringLiteral("1 přenášený soubor zůstal ve frontě");
    const QString stayedPut = QStringLiteral("1 přenášený soubor zůstal na svém místě");
    QTest::newRow("remove 3 and 2") << false << "remove" << Rows{3, 2} << "1 4 5" << false << "";
    QTest::newRow("remove 1, 3 and 5") << false << "remove" << Rows{5, 1, 3} << "2 4" << false << "";
    QTest::newRow("remove all") << false << "remove" << Rows{1, 2, 3, 4, 5} << "" << false << "";
    QTest::newRow("sending: remove 1 and 3") << true << "remove" << Rows{1, 3} << "1 2 4 5" << false << stayedQueued;
    QTest::newRow("sending: remove 1 alone") << true << "remove" << Rows{1} << "1 2 3 4 5" << true << "";
    QTest::newRow("up 2 and 3 together") << false << "up" << Rows{3, 2} << "2 3 1 4 5" << false << "";
    // File 1 has nowhere to go, but that does not hold back 3, which changes places with 2.
    QTest::newRow("up 1 and 3: 1 is at the top") << false << "up" << Rows{1, 3} << "1 3 2 4 5" << false << "";
    // File 2 does not overtake 1, as both are picked; picked files keep their order among
    // themselves.
    QTest::newRow("up 1 and 2: nothing moves") << false << "up" << Rows{1, 2} << "1 2 3 4 5" << false << "";
    QTest::newRow("down 2 and 4") << false << "down" << Rows{2, 4} << "1 3 2 5 4" << false << "";
    QTest::newRow("down 4 and 5: nothing moves") << false << "down" << Rows{4, 5} << "1 2 3 4 5" << false << "";
    // File 2 could rise only by pushing the file in transfer down, so the edit is refused with a
    // warning although file 1 was not picked.
    QTest::newRow("sending: up 2 and 3 would move 1 down") << true << "up" << Rows{2, 3} << "1 2 3 4 5" << true << "";
    QTest::newRow("sending: up 1 and 3") << true << "up" << Rows{1, 3} << "1 3 2 4 5" << false << stayedPut;
    QTest::newRow("sending: down 1 alone") << true << "down" << Rows{1} << "1 2 3 4 5" << true << "";
    QTest::newRow("sending: down 1 and 2") << true << "down" << Rows{1, 2} << "1 3 2 4 5" << false << stayedPut;
    QTest::newRow("4 and 5 to the top") << false << "to 1" << Rows{5, 4} << "4 5 1 2 3" << false << "";
    QTest::newRow("sending: 4 and 5 to the top stay below 1") << true << "to 1" << Rows{4, 5} << "1 4 5 2 3" << false << "";
    // One past the last row stands for the end of the queue.
    QTest::newRow("1 and 2 below the last") << false << "to 6" << Rows{1, 2} << "3 4 5 1 2" << false << "";
    // The rest is 2 3 4; the picked files go in before 3 in their queue order, 1 then 5, although
    // the selection gave 5 first.
    QTest::newRow("1 and 5 before 3") << false << "to 3" << Rows{5, 1} << "2 1 5 3 4" << false << "";
    // The target is itself one of the picked files, and the result is the order there was.
    QTest::newRow("2 and 3 onto themselves") << false << "to 3" << Rows{2, 3} << "1 2 3 4 5" << false << "";
    // File 1 is left out and noted, and 3 alone goes before 5: 1 2 4 3 5.
    QTest::newRow("sending: 1 and 3 before 5") << true << "to 5" << Rows{1, 3} << "1 2 4 3 5" << false << stayedPut;
    QTest::newRow("sending: 1 dragged alone") << true << "to 4" << Rows{1} << "1 2 3 4 5" << true << "";
    QTest::newRow("postpone 2") << false << "postpone" << Rows{2} << "1 3 4 5 2" << false << "";
    QTest::newRow("postpone 4 and 2") << false << "postpone" << Rows{4, 2} << "1 3 5 2 4" << false << "";
    QTest::newRow("sending: postpone 1 and 3") << true << "postpone" << Rows{1, 3} << "1 2 4 5 3" << false << stayedPut;
    QTest::newRow("sending: postpone 1 alone") << true << "postpone" << Rows{1} << "1 2 3 4 5" << true << "";
    // Rows that do not exist are passed over, without a warning or a note.
    QTest::newRow("rows past the last file") << false << "remove" << Rows{6, 7} << "1 2 3 4 5" << false << "";
}

// The queue's edits on the rows a selection picks, whatever its order; the
// file in transfer stays where it is.
void TestSession::editsOfSeveralQueueRows()
{
    QFETCH(bool, sending);
    QFETCH(QString, edit);
    QFETCH(std::vector<int>, rows);
    QFETCH(QString, order);
    QFETCH(bool, warned);
    QFETCH(QString, note);
    QVERIFY(open(false));
    fillQueue(5, sending);
    QSignalSpy notes(session.get(), &Session::noted);
    std::vector<int> picked;
    // The table counts rows from 1, the session from 0.
    for (int row : rows)
        picked.push_back(row - 1);
    if (edit == QLatin1String("remove"))
        session->removeRows(picked);
    else if (edit == QLatin1String("up"))
        session->moveRowsUp(picked);
    else if (edit == QLatin1String("down"))
        session->moveRowsDown(picked);
    else if (edit == QLatin1String("postpone"))
        session->postponeRows(picked);
    else
        session->moveRowsTo(picked, edit.mid(3).toInt() - 1);

    QCOMPARE(queueOrder(), order);
    // The count kept outside the model has to follow each edit as well.
    QCOMPARE(QueueCount.load(), session->queue().count());
    QCOMPARE(prompt->warnings, warned ? QStringList{QStringLiteral("S přenášeným souborem nelze manipulovat.")}
                                      : QStringList{});
    QCOMPARE(notes.size(), note.isEmpty() ? 0 : 1);
    if (!note.isEmpty()) {
        QCOMPARE(notes.first().at(0).toString(), note);
        QCOMPARE(notes.first().at(1).value<Session::NoteScope>(), Session::NoteScope::Always);
    }
}

// Positions count from 0 here. With sending on, file 1 is taken as being in transfer, so position
// 0 has to act as position 1. In the last step the queue still holds 3 + 2 + 1 = 6 files, and
// position 1, where the refused file would have gone, is unchanged.
void TestSession::filesDroppedBetweenRows()
{
    QVERIFY(open(false));
    fillQueue(3, true);
    const QStringList dropped{makeFile(QStringLiteral("x"), 1), makeFile(QStringLiteral("y"), 2)};
    // Dropped above the file in transfer: they go right below it.
    prompt->answers = {true};
    session->addPathsAt(dropped, 0);
    QCOMPARE(queued(), (QStringList{"/q/1", dropped[0], dropped[1], "/q/2", "/q/3"}));
    QVERIFY(prompt->warnings.isEmpty());
    // Below the last row: at the end, as every add does.
    const QString z = makeFile(QStringLiteral("z"), 3);
    prompt->answers = {true};
    // 99 is far past the end and has to be taken as the end.
    session->addPathsAt({z}, 99);
    QCOMPARE(queued().last(), z);
    // Refused at the question: nothing moves.
    prompt->answers = {false};
    session->addPathsAt({makeFile(QStringLiteral("w"), 1)}, 1);
    QCOMPARE(queued().size(), 6);
    QCOMPARE(queued().at(1), dropped[0]);
}

// Three starts are expected: the big file, the small one after the skip, then the big one again.
// The second attempt is slow too, so it is still under way when the close at the end has to stop
// it.
void TestSession::skipPutsTheFileLastWithoutARow()
{
    QVERIFY(open());
    // 2 MiB at 100 KiB/s is still going out when it is skipped; the small
    // file after it goes at once.
    const QString small = makeFile(QStringLiteral("malý.txt"), 10);
    QSignalSpy starting(session.get(), &Session::fileStarting);
    QList<QStringList> queueAtStart;
    // Notes the queue at each start. It is connected before the first transfer begins, so index 1
    // is the start of the small file, by which time the skipped one must already be last.
    connect(session.get(), &Session::fileStarting, this, [&] { queueAtStart << queued(); });
    const QString big = startSlowTransfer(QStringLiteral("velký.bin"));
    QVERIFY(!big.isEmpty());
    prompt->answers = {true};
    session->addPaths({small});
    ViewState view;
    QVERIFY(session->actionStates(view).Skip);

    session->skipTransfer();
    // The small file goes, then the big one once more, from the end of the queue.
    QTRY_COMPARE_WITH_TIMEOUT(session->history().count(), 1, Timeout);
    QCOMPARE(session->history().row(0).File.toString(), small);
    QCOMPARE(results(), QStringList{Sent});
    QTRY_COMPARE_WITH_TIMEOUT(starting.size(), 3, Timeout);
    QCOMPARE(queueAtStart.at(1), (QStringList{small, big}));
    QCOMPARE(starting.at(2).at(0).toString(), big);
    QCOMPARE(queued(), QStringList{big});
    // Nothing was logged of the skip; the stand-in had the broken-off upload.
    QVERIFY(!FileContents(ProgramFilePath(ActivityLogFileName)).contains(QFile::encodeName(big)));

    // The close stops it as any close does: that stop has its row, and the
    // file stays in the stored queue.
    prompt->answers = {true};
    QVERIFY(session->requestClose());
    QCOMPARE(results(), (QStringList{Sent, Stopped}));
    QCOMPARE(FileContents(ProgramFilePath(QueueFileName)), QFile::encodeName(big) + "\r\n");
    const QByteArray stored = FileContents(ProgramFilePath(HistoryFileName));
    // The big file went out twice but is stored once, for the attempt the close stopped.
    QCOMPARE(stored.count(QFile::encodeName(big)), 1);
    QCOMPARE(stored.count(Stopped.toUtf8()), 1);
}

// Follows three files of 100, 50 and 3000 bytes through the session's signals, the second of them
// missing by the time it is due. It should end as failed without having started, which is why
// three ends meet only two starts.
void TestSession::whatTheDesktopHearsOfEachFile()
{
    QVERIFY(open());
    CopyOnSend = true;
    const QStringList files{makeFile(QStringLiteral("a.txt"), 100), makeFile(QStringLiteral("pryč.txt"), 50),
                            makeFile(QStringLiteral("c.bin"), 3000)};
    prompt->answers = {true};
    session->addPaths(files);
    // Removed only after it was queued, so that it is the worker that finds it gone.
    QVERIFY(QFile::remove(files[1]));
    QSignalSpy copied(session.get(), &Session::clipboardWanted);
    QSignalSpy ended(session.get(), &Session::fileEnded);
    QList<double> shares;
    // Asked for at the moment of each start, with nothing of the new file sent yet.
    connect(session.get(), &Session::fileStarting, this, [&] { shares << session->stretchShare(0); });
    session->toggleSending();
    QTRY_COMPARE_WITH_TIMEOUT(session->history().count(), 3, Timeout);
    QTRY_COMPARE(ended.size(), 3);

    // Each address as soon as its file is sent: the last one stays there.
    QCOMPARE(copied.size(), 2);
    QCOMPARE(copied.at(0).at(0).toString(), session->history().row(0).Url.toString());
    QCOMPARE(copied.at(1).at(0).toString(), session->history().row(2).Url.toString());
    // The failure comes with the reason its row's tooltip gives.
    QCOMPARE(ended.at(1).at(2).value<IUploadView::FileEnd>(), IUploadView::FileEnd::Failed);
    const QString reason = ended.at(1).at(4).toString();
    QVERIFY(!reason.isEmpty());
    QCOMPARE(reason, session->history().reason(1));
    QVERIFY(ended.at(0).at(4).toString().isEmpty());
    // The launcher's share is of the whole stretch: the third file starts
    // with the first one's bytes gone and the second one's given up.
    QCOMPARE(shares.size(), 2);
    QCOMPARE(shares.at(0), 0.0);
    // The 50 bytes given up leave the total as well: 3150 - 50 = 3100, of which 100 are out, about
    // 0.032. The tolerance allows for rounding in the division.
    QVERIFY2(qAbs(shares.at(1) - 100.0 / 3100.0) < 1e-9, qPrintable(QString::number(shares.at(1))));
}

void TestSession::removedHistoryRowsStayRemoved()
{
    // Three rows stored, a fourth one appended by this run, then the second
    // and the fourth removed.
    const QByteArray stored = "\"1.1.2027 10:00:01\",\"/h/1\",\"http://x/1\",\"v pořádku\"\r\n"
                              "\"1.1.2027 10:00:02\",\"/h/2\",\"\",\"chyba přenosu\"\r\n"
                              "\"1.1.2027 10:00:03\",\"/h/3\",\"http://x/3\",\"v pořádku\"\r\n";
    // Written before open(), so that the session finds the rows when it starts.
    QVERIFY(WriteFileContents(ProgramFilePath(HistoryFileName), stored));
    QVERIFY(open());
    QCOMPARE(session->history().count(), 3);
    const QString file = makeFile(QStringLiteral("nový.txt"), 10);
    prompt->answers = {true};
    session->addPaths({file});
    session->toggleSending();
    QTRY_COMPARE_WITH_TIMEOUT(session->history().count(), 4, Timeout);
    // Waits until the new row is on disk, so that the removal below has to deal with a stored row
    // and not just with one in the model.
    QTRY_VERIFY(FileContents(ProgramFilePath(HistoryFileName)).contains(QFile::encodeName(file)));

    // No keeps them.
    prompt->answers = {false};
    // Rows count from 0, so these are the second and the fourth.
    QVERIFY(!session->removeHistoryRows({1, 3}));
    QCOMPARE(prompt->asked.last(), QStringLiteral("Chcete smazat 2 záznamy o přenosu?"));
    QCOMPARE(session->history().count(), 4);
    prompt->answers = {true};
    // Given from the bottom up this time. Either way the numbers mean the rows before the removal:
    // taking row 1 away first must not make 3 point elsewhere.
    QVERIFY(session->removeHistoryRows({3, 1}));
    QCOMPARE(session->history().count(), 2);
    QCOMPARE(session->history().row(1).File.toString(), QStringLiteral("/h/3"));

    QVERIFY(session->requestClose());
    // Read after the close, because its save must not bring the removed rows back. Two line ends
    // stand for the two rows left.
    const QByteArray kept = FileContents(ProgramFilePath(HistoryFileName));
    QVERIFY(kept.contains("/h/1") && kept.contains("/h/3"));
    QVERIFY2(!kept.contains("/h/2") && !kept.contains(QFile::encodeName(file)), kept.constData());
    QCOMPARE(kept.count("\r\n"), 2);
}

// Starts a QCoreApplication, which gives the tests an event loop for signals and waits without
// needing a display.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
