// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/session.h"

#include "app/transferdisplay.h"
#include "app/workerlink.h"
#include "checks/threadstartup.h"
#include "checks/threadupdate.h"
#include "core/datetimetext.h"
#include "core/definitions.h"
#include "core/format.h"
#include "core/handoverinbox.h"
#include "core/historymodel.h"
#include "core/historyplace.h"
#include "core/historyview.h"
#include "core/languageswitch.h"
#include "core/logindwatcher.h"
#include "core/programfolder.h"
#include "core/queueeditor.h"
#include "core/queuemodel.h"
#include "core/shellquote.h"
#include "core/singleinstance.h"
#include "core/terminationwatcher.h"
#include "core/translate.h"
#include "core/uithreadcall.h"
#include "core/userprompt.h"
#include "intake/fileintake.h"
#include "storage/historyexport.h"
#include "storage/historyfile.h"
#include "storage/historyjournal.h"
#include "storage/historyreader.h"
#include "storage/queuefile.h"
#include "storage/settingsfile.h"
#include "upload/activitylog.h"
#include "upload/networkreachability.h"
#include "upload/threadupload.h"
#include "upload/transferprogress.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <numeric>

namespace {

// How long the close lets the worker finish breaking its transfer off, so
// that the stopped file's history row is saved too.
constexpr int CloseWaitMs = 3000;
// How long the destructor waits for a worker the close has not seen end.
constexpr int ReleaseWaitMs = 1000;
// A stored history up to this size is read during the start like the other
// files, in a few milliseconds; a longer one after the window is shown.
constexpr qint64 HistoryReadAtOnceBytes = 1 << 20;
// How often a termination looks again whether the load and the open boxes
// have finished.
constexpr int TerminationRetryMs = 20;
// How long the close or a clearing waits for another run's append to the
// history (a few milliseconds as a rule): one that holds it longer is
// stuck, and the program must still end.
constexpr int HistoryLockWaitMs = 1500;
// How often the size limit that has come in looks again whether a box is open.
constexpr int SizeLimitRetryMs = 50;

const QString CmdLineTag = QStringLiteral("cmdline");

} // namespace

Session::Session(SessionSetup runSetup, QObject *parent) : QObject(parent), setup(std::move(runSetup))
{
    // The stored queue is read and its files looked up while the window is
    // made; start() takes the result.
    storedQueue = std::make_unique<QueueFileReader>(ProgramFilePath(QueueFileName));
    queueRows = new QueueModel(this);
    historyRows = new HistoryModel(this);
    historyShown = new HistoryViewModel(*historyRows, this);
    // A result cell keeps the language of the day it was written: the
    // results are told apart in each language the program speaks.
    const QList<QStringList> results = TextsInEveryLanguage(
        {TrNoop("v pořádku").source(), TrNoop("chyba přenosu").source(), TrNoop("zastaveno").source()},
        LocaleFolders());
    historyShown->setResultTexts(HistoryViewModel::Result::Sent, results[0]);
    historyShown->setResultTexts(HistoryViewModel::Result::Failed, results[1]);
    historyShown->setResultTexts(HistoryViewModel::Result::Stopped, results[2]);
    intake = std::make_unique<FileIntake>(*queueRows);
    // A stretch of sending ends when nothing is left to send.
    connect(queueRows, &QueueModel::totalsChanged, this, [this] {
        if (queueRows->count() == 0)
            stretchDone = 0;
    });
    editor = std::make_unique<QueueEditor>(*queueRows);
    handOvers = std::make_unique<HandOverInbox>();
    journal = std::make_shared<HistoryJournal>(ProgramFilePath(HistoryFileName));
    progress = std::make_shared<TransferProgress>();
    display = new TransferDisplay(progress, this);

    terminationWatcher = new TerminationWatcher(this);
    connect(terminationWatcher, &TerminationWatcher::terminationRequested, this, &Session::requestTermination);
    logindWatcher = new LogindWatcher(this);
    connect(logindWatcher, &LogindWatcher::shutdownAnnounced, this, &Session::requestTermination);
}

Session::~Session()
{
    releaseUploadWorker();
    // The reading thread ends before the history it was for.
    historyReader.reset();
}

void Session::start()
{
    // Every step reports its own failures and goes on; none of them stops the
    // steps after it. Only a failure nobody foresaw (memory running out)
    // ends the loading early.
    try {
        // Neither background check is waited for; both free themselves.
        TThreadUpdate::Start(DistributionHost(), [session = QPointer<Session>(this)](const UpdateOffer &offer) {
            if (session)
                Q_EMIT session->updateOffered(offer);
        });
        createUploadWorker();
        TThreadStartup::Start(DistributionHost(), [session = QPointer<Session>(this)] {
            if (session)
                session->sizeLimitSettled();
        });
        startUploadWorker();

        {
            LockHold hold(QueueLock);
            queueRows->clear();
        }
        historyRows->clear();
        QueueCount = 0;
        HistoryCount = 0;

        // The settings apply the stored language and set the switch from
        // autostart; then the queue and the history.
        loadStoredFiles();
        queueRows->setSending(UploadSwitch);
        // A log entry that cannot be written is reported; the files still come.
        takeCommandLine();
    } catch (const std::exception &failure) {
        Prompt().ShowError(QString::fromStdString(failure.what()));
    }
}

void Session::creationFinished()
{
    if (current == Phase::Creating)
        current = Phase::Running;
    // A termination that came during the load is carried out by the event loop.
    if (terminationRequested)
        QTimer::singleShot(0, this, &Session::runPendingTermination);
    // Those that came during the load, once the window shows.
    QTimer::singleShot(0, this, &Session::takeHandOvers);
}

void Session::createUploadWorker()
{
    if (!setup.UploadWorker || worker)
        return;
    link = std::make_shared<WorkerLink>(
        *this, *display, progress, [journal = journal](const THistoryRow &row, const std::function<bool()> &giveUp) {
            std::vector<HistoryFilePlace> places;
            if (const WriteError failed = journal->append({row}, {giveUp, {}}, &places)) {
                qWarning("parcelo-uploader: %s; the history row waits", qPrintable(*failed));
                return HistoryFilePlace{};
            }
            return places.back();
        });
    TThreadUpload::Setup workerSetup;
    workerSetup.ApiHost = setup.ServiceHost;
    workerSetup.Network = setup.Network;
    // The desktop's word, unless the service runs on this machine; it lives
    // as long as the worker may ask it.
    if (!workerSetup.Network && !IsLoopbackHost(workerSetup.ApiHost.isEmpty() ? ApiHost() : workerSetup.ApiHost))
        workerSetup.Network = std::make_shared<DesktopReachability>();
    if (setup.Limits)
        workerSetup.Limits = *setup.Limits;
    if (setup.RetryWaits)
        workerSetup.RetryWaits = *setup.RetryWaits;
    workerSetup.Lanes = setup.UploadLanes;
    worker = std::make_unique<TThreadUpload>(link, progress, std::move(workerSetup));
    // The worker waits for work without looking: it is woken by what may
    // give it some. A file queued, sending switched on or off, a switch-off
    // asked for.
    connect(queueRows, &QueueModel::totalsChanged, this, &Session::wakeUploadWorker);
    connect(queueRows, &QueueModel::sendingChanged, this, &Session::wakeUploadWorker);
}

void Session::wakeUploadWorker()
{
    if (worker)
        worker->Wake();
}

void Session::startUploadWorker()
{
    if (worker && !worker->isRunning() && !worker->isFinished())
        worker->start();
}

void Session::stopUploadWorker()
{
    if (!worker)
        return;
    worker->RequestStop();
    if (!worker->isRunning())
        return;
    // The worker may still append the stopped file's history row and write
    // its log entry; its calls to this thread are carried out meanwhile, but
    // nothing the user could answer opens.
    const PromptHoldBack noBoxes;
    QEventLoop wait;
    connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    QTimer::singleShot(CloseWaitMs, &wait, &QEventLoop::quit);
    if (worker->isRunning())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void Session::releaseUploadWorker()
{
    if (!worker)
        return;
    // A worker waiting for this thread gives up at once.
    CloseUiThreadCalls();
    worker->RequestStop();
    {
        LockHold hold(QueueLock);
        link->detach();
    }
    if (worker->isRunning() && !worker->wait(QDeadlineTimer(ReleaseWaitMs))) {
        // Still stuck in the system: it is never destroyed while it runs. It
        // no longer reaches this session, and frees itself should it end
        // while the event loop still runs.
        TThreadUpload *running = worker.release();
        connect(running, &QThread::finished, running, &QObject::deleteLater);
        qWarning("parcelo-uploader: the upload worker has not ended");
        return;
    }
    worker.reset();
}

void Session::sizeLimitSettled()
{
    // Its warnings come after whatever the user is answering now.
    if (Prompt().Asking()) {
        QTimer::singleShot(SizeLimitRetryMs, this, &Session::sizeLimitSettled);
        return;
    }
    intake->SizeLimitSettled();
}

void Session::loadStoredFiles()
{
    const QString settingsPath = ProgramFilePath(SettingsFileName);
    LoadSettings(settingsPath, [this](const QString &code) { Q_EMIT languageLoaded(code); });
    layoutLoaded = LoadWindowLayout(settingsPath);
    loaded.settings = true;
    if (storedQueue)
        LoadQueue(*std::exchange(storedQueue, {}), *intake);
    else
        LoadQueue(ProgramFilePath(QueueFileName), *intake);
    loaded.queue = true;
    // What is in the file now; rows appended from here on are not read but
    // come to the history as they are appended.
    const QString historyPath = ProgramFilePath(HistoryFileName);
    historyKnown = HistoryFileEnd(historyPath);
    if (historyKnown.Offset <= HistoryReadAtOnceBytes) {
        LoadHistory(historyPath, *historyRows, historyKnown.Offset);
        loaded.history = true;
        // Those that came while a box of the load was open.
        takeHandedHistoryRows();
        return;
    }
    // Rows the worker appends meanwhile come after the stored ones.
    historyReader = std::make_unique<HistoryReader>(historyPath, historyKnown.Offset, [this] {
        QMetaObject::invokeMethod(this, &Session::finishHistoryLoad, Qt::QueuedConnection);
    });
}

void Session::finishHistoryLoad()
{
    if (!historyReader)
        return;
    std::deque<THistoryRow> rows;
    const bool readable = historyReader->take(rows);
    historyReader.reset();
    const bool appendedMeanwhile = historyRows->count() > 0;
    if (readable) {
        olderRowsTaken += int(rows.size());
        historyRows->insertOlderRows(std::move(rows));
        // As it was read, unless this run has added to it.
        if (!appendedMeanwhile)
            historyRows->markStored();
    }
    loaded.history = true;
    // Those that came while a box of the load was open.
    takeHandedHistoryRows();
}

void Session::takeHandedHistoryRows()
{
    if (!loaded.history)
        return;
    std::vector<THistoryRow> toStore;
    std::vector<THistoryRow> shown;
    for (PlacedHistoryRow &handed : handOvers->takeHistoryRows()) {
        const HistoryFilePlace &place = handed.Place;
        if (place.Inode == 0) {
            toStore.push_back(handed.Row);
        } else if (historyKnown.Inode != 0 && (!place.sameFile(historyKnown) || place.Offset < historyKnown.Offset)) {
            // Read with the file, or gone with a clear.
            continue;
        } else if (!placesShown.insert(place.Offset).second) {
            continue; // told twice
        }
        shown.push_back(std::move(handed.Row));
    }
    // Rows a run handed over to be stored go in as the worker's do.
    if (!toStore.empty())
        if (const WriteError failed = journal->append(std::move(toStore)))
            qWarning("parcelo-uploader: %s; the history rows wait", qPrintable(*failed));
    if (!shown.empty())
        historyRows->appendRows(std::move(shown));
}

WriteError Session::storeHistory()
{
    const QDeadlineTimer deadline(HistoryLockWaitMs);
    const HistoryLockWait wait{[&deadline] { return deadline.hasExpired(); }, {}};
    // Without a history file, one is made at the close, as the history is
    // (the user may have removed it while the program ran).
    const bool missing = loaded.history && !QFileInfo::exists(journal->path());
    if (!rewriteHistory && !missing)
        return journal->flush(wait);
    // A clear that could not be stored, or a file that is not there: the
    // history as it is now, the rows waiting among them.
    if (WriteError failed = ReplaceHistoryFile(journal->path(), StoredHistoryBytes(*historyRows), wait))
        return failed;
    (void)journal->takeWaiting();
    rewriteHistory = false;
    return std::nullopt;
}

void Session::adoptSingleInstance(std::unique_ptr<SingleInstance> instance)
{
    singleInstance = instance.release();
    singleInstance->setParent(this);
    // A command line is acknowledged once it is kept; it is taken from the
    // event loop, since taking it asks questions.
    singleInstance->setInbox(handOvers.get());
    connect(singleInstance, &SingleInstance::handOverReceived, this,
            [this] { QTimer::singleShot(0, this, &Session::takeHandOvers); });
    // History rows of a run without a window ask nothing: taken at once.
    connect(singleInstance, &SingleInstance::historyRowsReceived, this, &Session::takeHandedHistoryRows);
}

void Session::takeCommandLine()
{
    if (setup.Arguments.isEmpty())
        return;
    // Linux hands a program its arguments split: the entry shows them as a
    // shell would take them back, the toolkit's own options included.
    commandLineLogged(
        AppendLogEntry(ProgramFilePath(ActivityLogFileName), CmdLineTag, ShellQuotedCommandLine(setup.ProcessArguments)));
    intake->AddPaths(setup.Arguments);
}

void Session::commandLineLogged(const WriteError &failure)
{
    // A lost entry never keeps the files out, and the user hears of the
    // failure once, not at every start that hands files over.
    if (failure && !logFailureShown) {
        logFailureShown = true;
        Prompt().ShowError(*failure);
    }
}

void Session::takeHandOvers()
{
    // Once running, one at a time; a hand-over that comes while one is
    // asked about waits for it. Once the program ends, the kept ones are
    // saved with the queue instead.
    if (takingHandOvers || current != Phase::Running || ending())
        return;
    takingHandOvers = true;
    while (!handOvers->isEmpty() && !ending()) {
        const HandOverRequest handOver = handOvers->first();
        Q_EMIT raiseRequested(handOver.ActivationToken);
        const QStringList arguments = HandOverInbox::AbsoluteArguments(handOver);
        // One line per argument.
        commandLineLogged(AppendLogEntryLines(ProgramFilePath(ActivityLogFileName), CmdLineTag, arguments));
        handOvers->firstLogged();
        // No folder scan here: a folder counts as one and is reported as no
        // file. A question refused because the program is ending was not
        // answered.
        bool answered = true;
        const uint64_t added = appendedBy([&] { answered = intake->ConfirmAndAddFiles(arguments) || !Prompt().Ending(); });
        if (!answered)
            break;
        if (added > 0) {
            const int n = int(added);
            Q_EMIT noted(Format(TrPlural("Do fronty přibyl %d soubor", "Do fronty přibyly %d soubory",
                                         "Do fronty přibylo %d souborů", n),
                                {n}),
                         NoteScope::QueueHidden);
        }
        handOvers->firstDone();
    }
    takingHandOvers = false;
}

bool Session::confirmAbortTransfer()
{
    return Prompt().Confirm(Tr("Přerušit přenos?"));
}

bool Session::requestClose()
{
    if (current == Phase::Closed)
        return true;
    if (!closeSequence(true)) {
        // A close refused, or one that failed to save, runs on: what was
        // handed over meanwhile is asked about now.
        QTimer::singleShot(0, this, &Session::takeHandOvers);
        return false;
    }
    current = Phase::Closed;
    Q_EMIT closed(exitStatus);
    return true;
}

bool Session::closeSequence(bool askFirst)
{
    if (current == Phase::Closing)
        return false;
    if (askFirst && TransferInProgress && !confirmAbortTransfer())
        return false;

    const Phase before = std::exchange(current, Phase::Closing);
    // The worker is told to stop and given a moment to leave its transfer;
    // from then on its calls to this thread no longer wait.
    stopUploadWorker();
    CloseUiThreadCalls();

    if (const WriteError failure = saveState()) {
        // The window stays open and takes hand-overs again.
        handOvers->resumeTaking();
        Prompt().ShowError(*failure);
        current = before;
        return false;
    }
    return true;
}

WriteError Session::saveState()
{
    // Command lines handed over and acknowledged, which the user has not
    // answered for, join the saved queue: the next start takes their files.
    // From here on a later start is told the program ends.
    handOvers->stopTaking();
    for (const QStringList &arguments : handOvers->takeUnlogged())
        if (const WriteError failure =
                AppendLogEntryLines(ProgramFilePath(ActivityLogFileName), CmdLineTag, arguments))
            qWarning("parcelo-uploader: %s", qPrintable(*failure));
    const QStringList handedOver = handOvers->keptFiles();
    // Settings, history and queue in that order, each only once it has been
    // loaded; after a failure the files that follow are not written. The
    // history's rows went in as each file ended; what could not go in then
    // goes now, before the queue, so that no file leaves the stored queue
    // without its row.
    finishHistoryLoad();
    if (loaded.settings) {
        Q_EMIT aboutToSave();
        if (WriteError failure =
                SaveSettings(ProgramFilePath(SettingsFileName), layoutToStore ? &*layoutToStore : nullptr))
            return failure;
    }
    takeHandedHistoryRows();
    if (WriteError failure = storeHistory())
        return failure;
    if (loaded.queue)
        if (WriteError failure = SaveQueue(ProgramFilePath(QueueFileName), *queueRows, handedOver))
            return failure;
    return std::nullopt;
}

void Session::requestTermination()
{
    terminationRequested = true;
    Prompt().RefuseAll();
    runPendingTermination();
}

void Session::runPendingTermination()
{
    if (!terminationRequested || current == Phase::Closed)
        return;
    // Let the step that asked a question finish, and the load complete,
    // before the state is saved.
    if (current == Phase::Creating || current == Phase::Closing || Prompt().Asking()) {
        QTimer::singleShot(TerminationRetryMs, this, &Session::runPendingTermination);
        return;
    }
    const bool saved = closeSequence(false);
    if (!saved)
        qWarning("parcelo-uploader: the state could not be saved while ending");
    exitStatus = saved ? 0 : 1;
    current = Phase::Closed;
    logindWatcher->releaseInhibitor();
    Q_EMIT closed(exitStatus);
}

void Session::toggleSending()
{
    if (!UploadSwitch || QueueCount == 0 || confirmAbortTransfer())
        UploadSwitch = !UploadSwitch;
    // A worker waiting to try again stops waiting at once.
    wakeUploadWorker();
    queueRows->setSending(UploadSwitch);
    Q_EMIT sendingSwitched();
}

void Session::toggleShutdownAfter()
{
    ShutdownAfter = !ShutdownAfter;
    Q_EMIT shutdownRequestChanged(ShutdownAfter);
    wakeUploadWorker();
}

void Session::chooseLanguage(const QString &code)
{
    LanguageCode.set(code);
}

void Session::addPaths(const QStringList &paths)
{
    intake->AddPaths(paths);
}

uint64_t Session::appendedBy(const std::function<void()> &work)
{
    const uint64_t before = queueRows->appendedRows();
    work();
    return queueRows->appendedRows() - before;
}

void Session::addPathsAt(const QStringList &paths, int destination)
{
    const uint64_t added = appendedBy([&] { intake->AddPaths(paths); });
    // The new files are the last ones; they go up to where they were dropped.
    const int count = queueRows->count();
    const int first = count - int(std::min<uint64_t>(added, uint64_t(count)));
    if (added == 0 || destination >= first)
        return;
    std::vector<int> rows(size_t(count - first));
    std::iota(rows.begin(), rows.end(), first);
    editor->MoveRowsTo(std::move(rows), destination);
}

void Session::noteBusyLeft(const QueueEdit &edit, bool moved)
{
    if (edit.Refused || edit.BusyLeft == 0 || edit.Changed == 0)
        return;
    const int n = edit.BusyLeft;
    const QString text =
        moved ? Format(TrPlural("%d přenášený soubor zůstal na svém místě", "%d přenášené soubory zůstaly na svých místech",
                                "%d přenášených souborů zůstalo na svých místech", n),
                       {n})
              : Format(TrPlural("%d přenášený soubor zůstal ve frontě", "%d přenášené soubory zůstaly ve frontě",
                                "%d přenášených souborů zůstalo ve frontě", n),
                       {n});
    Q_EMIT noted(text, NoteScope::Always);
}

int Session::removeRows(const std::vector<int> &rows)
{
    const QueueEdit edit = editor->RemoveRows(rows);
    noteBusyLeft(edit, false);
    if (edit.Changed == 0)
        return -1;
    return std::min(edit.FirstChanged, std::max(0, queueRows->count() - 1));
}

void Session::moveRowsUp(const std::vector<int> &rows)
{
    noteBusyLeft(editor->MoveRowsUp(rows), true);
}

void Session::moveRowsDown(const std::vector<int> &rows)
{
    noteBusyLeft(editor->MoveRowsDown(rows), true);
}

void Session::moveRowsTo(const std::vector<int> &rows, int destination)
{
    noteBusyLeft(editor->MoveRowsTo(rows, destination), true);
}

void Session::postponeRows(const std::vector<int> &rows)
{
    noteBusyLeft(editor->MoveRowsTo(rows, queueRows->count()), true);
}

void Session::skipTransfer()
{
    if (!worker)
        return;
    for (const QString &path : std::as_const(inTransfer))
        worker->RequestSkip(path);
}

bool Session::clearQueue()
{
    if (!Prompt().ConfirmRemoval(Tr("Chcete vyprázdnit frontu souborů?"), IUserPrompt::Sign::Warning))
        return false;
    editor->ClearQueue();
    return true;
}

QStringList Session::queuedPaths(std::vector<int> rows) const
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList paths;
    for (int row : rows)
        if (row >= 0 && row < queueRows->count())
            paths << queueRows->row(row).File.toString();
    return paths;
}

namespace {

QString copiedPathsNote(int n)
{
    return Format(TrPlural("Zkopírována %d cesta", "Zkopírovány %d cesty", "Zkopírováno %d cest", n), {n});
}

// Asked before the desktop opens that many windows or tabs at once.
constexpr int OpenWithoutAsking = 5;

} // namespace

void Session::copyQueuedPaths(const std::vector<int> &rows)
{
    // The empty row of an empty queue copies nothing.
    const QStringList paths = queuedPaths(rows);
    if (paths.isEmpty())
        return;
    Q_EMIT clipboardWanted(paths.join(QLatin1Char('\n')));
    Q_EMIT noted(copiedPathsNote(int(paths.size())), NoteScope::Always);
}

QString Session::addresses(const std::vector<int> &rows) const
{
    QString text;
    for (int row : rows) {
        // The empty row (no history, or none that matches) has no address.
        if (row >= 0)
            text += historyRows->row(row).Url.toString();
        text += LineBreak;
    }
    return text;
}

void Session::copyAddresses(const std::vector<int> &rows)
{
    QString text;
    int copied = 0;
    for (int row : rows) {
        if (row < 0 || row >= historyRows->count() || historyRows->row(row).Url.isEmpty())
            continue;
        text += historyRows->row(row).Url.toString() + LineBreak;
        ++copied;
    }
    if (copied == 0) {
        Q_EMIT noted(Tr("Žádný z vybraných záznamů nemá URL"), NoteScope::Always);
        return;
    }
    Q_EMIT clipboardWanted(text);
    Q_EMIT noted(Format(TrPlural("Zkopírována %d adresa", "Zkopírovány %d adresy", "Zkopírováno %d adres", copied),
                        {copied}),
                 NoteScope::Always);
}

QStringList Session::addressesToOpen(const std::vector<int> &rows)
{
    QStringList found;
    for (int row : rows)
        if (row >= 0 && row < historyRows->count() && !historyRows->row(row).Url.isEmpty())
            found << historyRows->row(row).Url.toString();
    found.removeDuplicates();
    if (found.isEmpty()) {
        Q_EMIT noted(Tr("Žádný z vybraných záznamů nemá URL"), NoteScope::Always);
        return {};
    }
    const int n = int(found.size());
    if (n > OpenWithoutAsking
        && !Prompt().Confirm(Format(TrPlural("Chcete otevřít %d adresu v prohlížeči?",
                                             "Chcete otevřít %d adresy v prohlížeči?",
                                             "Chcete otevřít %d adres v prohlížeči?", n),
                                    {n})))
        return {};
    return found;
}

QStringList Session::historyPaths(const std::vector<int> &rows) const
{
    QStringList paths;
    for (int row : rows)
        if (row >= 0 && row < historyRows->count())
            paths << historyRows->row(row).File.toString();
    paths.removeDuplicates();
    return paths;
}

void Session::copyHistoryPaths(const std::vector<int> &rows)
{
    const QStringList paths = historyPaths(rows);
    if (paths.isEmpty())
        return;
    Q_EMIT clipboardWanted(paths.join(QLatin1Char('\n')));
    Q_EMIT noted(copiedPathsNote(int(paths.size())), NoteScope::Always);
}

QStringList Session::foldersToOpen(const QStringList &files)
{
    QStringList folders;
    for (const QString &file : files)
        folders << QFileInfo(file).absolutePath();
    folders.removeDuplicates();
    const int n = int(folders.size());
    if (n > OpenWithoutAsking
        && !Prompt().Confirm(Format(TrPlural("Chcete otevřít %d složku?", "Chcete otevřít %d složky?",
                                             "Chcete otevřít %d složek?", n),
                                    {n})))
        return {};
    return files;
}

bool Session::mayBeSentAgain(int row) const
{
    return historyShown->hasResult(row, HistoryViewModel::Result::Failed)
           || historyShown->hasResult(row, HistoryViewModel::Result::Stopped);
}

bool Session::sendAgain(const std::vector<int> &rows)
{
    QStringList files;
    QSet<QString> taken;
    // Queued twice, a file would go out twice.
    QSet<QString> queued;
    for (int i = 0; i < queueRows->count(); ++i)
        queued.insert(queueRows->row(i).File.toString());
    QSet<QString> waiting;
    for (int row : rows) {
        if (!mayBeSentAgain(row))
            continue;
        const QString file = historyRows->row(row).File.toString();
        if (queued.contains(file)) {
            waiting.insert(file);
            continue;
        }
        if (!taken.contains(file)) {
            taken.insert(file);
            files.append(file);
        }
    }
    if (!waiting.isEmpty()) {
        const int n = int(waiting.size());
        Q_EMIT noted(Format(TrPlural("%d soubor už čeká ve frontě", "%d soubory už čekají ve frontě",
                                     "%d souborů už čeká ve frontě", n),
                            {n}),
                     NoteScope::Always);
    }
    if (files.isEmpty())
        return false;
    // Through the gate every add takes, with the question of a command line:
    // a file gone since gets its warning.
    return appendedBy([&] { intake->ConfirmAndAddFiles(files); }) > 0;
}

bool Session::removeHistoryRows(const std::vector<int> &rows)
{
    std::vector<int> going;
    for (int row : rows)
        if (row >= 0 && row < historyRows->count())
            going.push_back(row);
    std::sort(going.begin(), going.end());
    going.erase(std::unique(going.begin(), going.end()), going.end());
    if (going.empty())
        return false;
    const int n = int(going.size());
    const int olderBefore = olderRowsTaken;
    if (!Prompt().ConfirmRemoval(Format(TrPlural("Chcete smazat %d záznam o přenosu?", "Chcete smazat %d záznamy o přenosu?",
                                                 "Chcete smazat %d záznamů o přenosu?", n),
                                        {n})))
        return false;
    // Rows the worker appends meanwhile come after those picked, which keep
    // their numbers; the stored rows read meanwhile, or still being read,
    // come before them and move them down.
    finishHistoryLoad();
    for (int &row : going)
        row += olderRowsTaken - olderBefore;
    {
        LockHold hold(LogLock);
        historyRows->removeRowsAt(going);
    }
    // The history file is written anew from the history at the close: the
    // rows appended to it meanwhile, by this run's worker and by others,
    // are in the history by then.
    rewriteHistory = true;
    return true;
}

bool Session::clearHistory()
{
    if (!Prompt().ConfirmRemoval(Tr("Chcete smazat záznam o přenosu?")))
        return false;
    // The stored rows still being read go too.
    finishHistoryLoad();
    {
        // Waits for an activity log entry being written; no box is shown while held.
        LockHold hold(LogLock);
        historyRows->clear();
    }
    // Stored at once, as the journal's rows are: the file is written anew.
    // A run stuck holding its lock is not waited for long: the clearing is
    // then stored at the close.
    clearedWaiting = journal->takeWaiting();
    HistoryFilePlace written;
    HistoryFilePlace replaced;
    const QDeadlineTimer deadline(HistoryLockWaitMs);
    const WriteError failed = ReplaceHistoryFile(journal->path(), QByteArray(),
                                                 {[&deadline] { return deadline.hasExpired(); }, {}}, &written,
                                                 &replaced);
    rewriteHistory = bool(failed);
    if (failed) {
        Prompt().ShowError(*failed);
        return true;
    }
    clearedFile = replaced;
    historyKnown = written;
    placesShown.clear();
    return true;
}

bool Session::exportHistory(const QString &path)
{
    if (QFileInfo::exists(path)
        && !Prompt().ConfirmRemoval(Format(Tr("Soubor %s již existuje.%sChcete ho nahradit?"), {path, LineBreak}),
                                    IUserPrompt::Sign::Warning))
        return false;
    // The stored rows still being read belong to it too.
    finishHistoryLoad();
    // What the grid shows: the rows that match the filter, in its order.
    std::vector<int> rows;
    rows.reserve(size_t(historyShown->shownCount()));
    for (int i = 0; i < historyShown->shownCount(); ++i)
        rows.push_back(historyShown->sourceRow(i));
    const QStringList header{Tr("čas"), Tr("soubor"), Tr("URL"), Tr("výsledek")};
    if (const WriteError failure = ExportHistory(path, header, *historyRows, rows))
        Prompt().ShowWarning(*failure);
    return true;
}

ActionStates Session::actionStates(const ViewState &view) const
{
    ActionStates states;
    states.AddFiles = true;
    states.ShutdownAfter = true;
    states.Settings = true;
    // Something to go on with once the file in transfer steps aside.
    states.Skip = !inTransfer.isEmpty() && QueueCount >= 2;
    if (!view.HistoryPage) {
        states.AddFolder = true;
        states.Remove = QueueCount >= 1;
        states.ClearQueue = true;
        states.CopyPath = states.OpenFolder = QueueCount >= 1;
        std::vector<int> picked;
        for (int row : view.QueueRows)
            if (row >= 0 && row < queueRows->count())
                picked.push_back(row);
        if (picked.empty())
            picked.push_back(view.QueueRow - 1);
        std::sort(picked.begin(), picked.end());
        picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
        // A file can go up when a row that is not picked stands above one
        // that is, and down likewise; the files in transfer are refused when
        // the step comes.
        int firstLeft = 0;
        for (int row : picked)
            if (row == firstLeft)
                ++firstLeft;
        int lastLeft = queueRows->rowCount() - 1;
        for (auto row = picked.rbegin(); row != picked.rend() && *row == lastLeft; ++row)
            --lastLeft;
        states.MoveUp = firstLeft < picked.back();
        states.MoveDown = lastLeft > picked.front() && picked.front() < queueRows->count();
        states.Postpone = states.MoveDown;
        return states;
    }
    states.AddFiles = false;
    states.ShowUrl = true;
    states.ClearHistory = true;
    for (int row : view.HistoryRows) {
        if (row < 0 || row >= historyRows->count())
            continue;
        states.CopyPath = states.OpenFolder = states.RemoveHistoryRows = true;
        if (!historyRows->row(row).Url.isEmpty())
            states.CopyUrl = states.OpenUrl = true;
        if (mayBeSentAgain(row))
            states.SendAgain = true;
    }
    return states;
}

double Session::stretchShare(uint64_t sentOfFirst) const
{
    const double done = double(stretchDone) + double(sentOfFirst);
    const double whole = double(stretchDone) + double(queueRows->totalBytes());
    return whole > 0 ? std::clamp(done / whole, 0.0, 1.0) : 0.0;
}

void Session::workerAppendsHistoryRow(const THistoryRow &row, const QString &reason, const HistoryFilePlace &place)
{
    Q_EMIT workerChanging(WorkerChange::History);
    // The desktop's word of the failure says it too.
    if (!reason.isEmpty())
        failureReasons.insert(row.File.toString(), reason);
    historyRows->append(row, reason);
    // Stored, or waiting, before a clear that came before it was shown: it
    // is no row the user cleared, and goes into the history anew.
    const bool clearedUnseen =
        place.Inode != 0 ? place.sameFile(clearedFile)
                         : std::any_of(clearedWaiting.begin(), clearedWaiting.end(), [&row](const THistoryRow &waited) {
                               return waited.Time == row.Time && waited.File == row.File && waited.Url == row.Url
                                      && waited.Result == row.Result;
                           });
    if (clearedUnseen)
        if (const WriteError failed = journal->append({row}))
            qWarning("parcelo-uploader: %s; the history row waits", qPrintable(*failed));
}

void Session::workerRemovesHeadRow(const QString &path)
{
    LockHold hold(QueueLock);
    // A row the user has put at the top meanwhile (with sending off) stays.
    if (QueueCount > 0 && queueRows->row(0).File == path) {
        Q_EMIT workerChanging(WorkerChange::Queue);
        editor->RemoveQueueRow(1, QueueCount, true);
    }
}

void Session::workerRequeuesHeadRow(const QString &path)
{
    LockHold hold(QueueLock);
    // Unless the user has moved it away meanwhile.
    if (QueueCount > 1 && queueRows->row(0).File == path) {
        Q_EMIT workerChanging(WorkerChange::Queue);
        editor->RequeueRow(0);
    }
}

QString Session::workerClaimsRow()
{
    LockHold hold(QueueLock);
    const int n = queueRows->count();
    for (int row = 0; row < n; ++row) {
        const TQueueRow &entry = queueRows->row(row);
        if (std::any_of(claimed.cbegin(), claimed.cend(), [&entry](const QString &path) { return entry.File == path; }))
            continue;
        // Rows go in the queue's order: nothing passes one that waits for
        // the service's size limit.
        if (entry.AwaitingSizeLimit)
            return {};
        claimed << entry.File.toString();
        editor->SetClaimedFiles(claimed);
        return claimed.back();
    }
    return {};
}

int Session::claimedRow(const QString &path) const
{
    // Taken rows stand near the top.
    const int n = queueRows->count();
    for (int row = 0; row < n; ++row)
        if (queueRows->row(row).File == path)
            return row;
    return -1;
}

void Session::workerRemovesClaimedRow(const QString &path)
{
    LockHold hold(QueueLock);
    if (const int row = claimedRow(path); row >= 0 && claimed.contains(path)) {
        Q_EMIT workerChanging(WorkerChange::Queue);
        editor->RemoveQueueRow(row + 1, QueueCount, true);
    }
    workerReleasesClaimedRow(path);
}

void Session::workerRequeuesClaimedRow(const QString &path)
{
    LockHold hold(QueueLock);
    if (const int row = claimedRow(path); row >= 0 && row < QueueCount - 1 && claimed.contains(path)) {
        Q_EMIT workerChanging(WorkerChange::Queue);
        editor->RequeueRow(row);
    }
    workerReleasesClaimedRow(path);
}

void Session::workerReleasesClaimedRow(const QString &path)
{
    LockHold hold(QueueLock);
    if (claimed.removeAll(path) > 0)
        editor->SetClaimedFiles(claimed);
    queueRows->setFileProgress(path, std::nullopt);
    display->laneEnded(path);
}

void Session::workerFileProgress(const QString &path, TransferProgress &counts, bool phaseEnded)
{
    counts.TakeChanged();
    // A notice that comes after its row was let go shows nothing.
    if (!claimed.contains(path))
        return;
    const TransferProgress::Snapshot now = counts.Read();
    display->laneCountsChanged(path, now, phaseEnded);
    // Between phases (the answer awaited, a retry's wait) the row keeps what it showed.
    if (now.PhaseActive && now.FileSize > 0)
        queueRows->setFileProgress(
            path, int(std::clamp<int64_t>(now.BytesSent, 0, now.FileSize) * 100 / now.FileSize));
}

void Session::workerStartsFile(const QString &path, int64_t size)
{
    if (!inTransfer.contains(path))
        inTransfer << path;
    Q_EMIT fileStarting(path, size);
}

void Session::workerEndedFile(const QString &path, const QString &url, IUploadView::FileEnd end, int64_t size)
{
    // Between the attempts of a file it is still the one in transfer.
    if (end != IUploadView::FileEnd::SentAgain)
        inTransfer.removeAll(path);
    QString reason;
    if (end == IUploadView::FileEnd::Sent || end == IUploadView::FileEnd::Failed)
        stretchDone += uint64_t(std::max<int64_t>(size, 0));
    if (end == IUploadView::FileEnd::Failed)
        reason = failureReasons.take(path);
    // As screenshot tools do: the address of the last file sent is there to paste.
    if (end == IUploadView::FileEnd::Sent && CopyOnSend && !url.isEmpty())
        Q_EMIT clipboardWanted(url);
    Q_EMIT fileEnded(path, url, end, size, reason);
}

void Session::workerSwitchedSendingOff()
{
    queueRows->setSending(UploadSwitch);
    Q_EMIT sendingSwitched();
}

QString Session::headRowPath() const
{
    if (queueRows->count() == 0)
        return {};
    // A file that waits for the service's size limit is not sent yet.
    const TQueueRow &head = queueRows->row(0);
    return head.AwaitingSizeLimit ? QString() : head.File.toString();
}
