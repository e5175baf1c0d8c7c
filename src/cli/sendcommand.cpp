// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/sendcommand.h"

#include "checks/backgroundrequest.h"
#include "checks/threadstartup.h"
#include "cli/historydelivery.h"
#include "cli/nameslist.h"
#include "cli/terminalcommand.h"
#include "cli/terminaloutput.h"
#include "core/commandline.h"
#include "core/definitions.h"
#include "core/filepath.h"
#include "core/format.h"
#include "core/instancelock.h"
#include "core/localecharset.h"
#include "core/languageswitch.h"
#include "core/programfolder.h"
#include "core/sharedtext.h"
#include "core/systemerror.h"
#include "core/terminationwatcher.h"
#include "core/translate.h"
#include "core/visiblecontrols.h"
#include "intake/namedfiles.h"
#include "storage/historyjournal.h"
#include "storage/inifile.h"
#include "storage/settingsfile.h"
#include "upload/batchsender.h"
#include "upload/httpclient.h"
#include "upload/transferprogress.h"
#include "upload/transferstatus.h"
#include "upload/workevents.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// At most ten redraws a second.
constexpr int ProgressIntervalMs = 100;
// How long a termination lets the sending thread break off by itself.
constexpr int HardEndMs = 1500;

// A text as a JSON string: quotes, backslashes and control characters
// escaped (the C1 ones and the line and paragraph separators too, which a
// terminal or a line reader might act on), everything else as it is.
QString jsonString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f) || c.unicode() == 0x2028
                || c.unicode() == 0x2029)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

// The break-off of a request that is no upload (the size limit).
class StopOnly final : public IWorkEvents
{
public:
    explicit StopOnly(const BatchSender &sender) : sender(sender) {}
    void WorkBegin(Direction, int64_t) override {}
    void WorkProgress(Direction, int64_t) override {}
    void WorkEnd(Direction) override {}
    bool BreakOffRequested() const override { return sender.StopRequested(); }

private:
    const BatchSender &sender;
};

// What the sender waits for, into the panels.
void ShowWait(StatusPanelState &panels, const BatchSender::Wait &wait)
{
    using Kind = BatchSender::Wait::Kind;
    switch (wait.kind) {
    case Kind::None:
        panels.WaitShown = StatusPanelState::Wait::None;
        break;
    case Kind::Retry:
        panels.WaitShown = StatusPanelState::Wait::Retry;
        break;
    case Kind::ResultPage:
        panels.WaitShown = StatusPanelState::Wait::ResultPage;
        break;
    case Kind::Answer:
        panels.WaitShown = StatusPanelState::Wait::Answer;
        break;
    }
    panels.RetrySeconds = wait.secondsLeft;
    panels.Retry = wait.retry;
    panels.Retries = wait.retries;
    panels.RetryUnreached = wait.unreached;
}

} // namespace

struct SendCommand::Lane
{
    TransferProgress *progress = nullptr;
    BatchSender *sender = nullptr;
    SharedText *name = nullptr; // of the file going out, empty between files
    // A further lane's own; the first lane's are the command's.
    std::shared_ptr<TransferProgress> ownProgress;
    std::unique_ptr<BatchSender> ownSender;
    SharedText ownName;
};

// The files of one run and how far the lanes have come with them: the one
// place that decides which file goes next.
struct SendCommand::Batch
{
    Batch(const std::vector<const NamedFile *> &files, bool failed) : files(files), failed(failed) {}

    // The next file for the sender, none once all are taken, the sender is
    // stopped or the service is gone.
    const NamedFile *take(const BatchSender &sender)
    {
        const std::lock_guard<std::mutex> hold(mutex);
        if (gone || sender.StopRequested() || next >= files.size())
            return nullptr;
        return files[next++];
    }
    // The service is gone: no file not yet taken is tried. True the first
    // time, when files are left.
    bool giveUp()
    {
        const std::lock_guard<std::mutex> hold(mutex);
        return !std::exchange(gone, true) && next < files.size();
    }
    // Once every lane has ended: the files never taken, and why.
    size_t taken() const
    {
        const std::lock_guard<std::mutex> hold(mutex);
        return next;
    }
    bool serviceGone() const
    {
        const std::lock_guard<std::mutex> hold(mutex);
        return gone;
    }

    const std::vector<const NamedFile *> &files;
    std::atomic<bool> failed;

private:
    mutable std::mutex mutex;
    size_t next = 0;
    bool gone = false;
};

struct SendCommand::CurrentFile
{
    SharedText name;
    // The login is under way: the name is what the line says of it.
    std::atomic<bool> loggingIn{false};
    // The drawing's own, on the thread of the event loop.
    QString drawnName;
    StatusPanelState panels;
    uint64_t phaseEndsShown = 0;
};

SendCommand::SendCommand(const CommandLine &commandLine)
    : Names(commandLine.paths()), ListSource(commandLine.filesFrom()), NullSeparated(commandLine.nullSeparated()),
      Json(commandLine.json()), DryRun(commandLine.dryRun()), Verbose(commandLine.verbose()),
      Output(std::make_unique<TerminalOutput>(stdout, stderr, !commandLine.quiet())),
      Progress(std::make_shared<TransferProgress>()), Current(std::make_unique<CurrentFile>())
{
    // Before the sender makes its HTTP clients: each takes the trace as it is made.
    if (Verbose)
        SetRequestTrace([output = Output.get()](const QString &line) { output->Trace(line); });
    Sender = std::make_unique<BatchSender>(Progress, [this](const THistoryRow &row) { storeRow(row); });
}

SendCommand::~SendCommand()
{
    MoreLanes.clear();
    Sender.reset();
    SetRequestTrace({});
}

int SendCommand::Run()
{
    // Ctrl+C and SIGTERM from here on break the run off; one that came
    // earlier is waiting in the watcher already.
    TerminationWatcher watcher;
    QObject::connect(&watcher, &TerminationWatcher::terminationRequested, &watcher, [this](int number) {
        int none = 0;
        signalNumber.compare_exchange_strong(none, number);
        stopAll();
        // A line that waits for a reader who has stopped reading is given up.
        Output->StopWaiting();
        // Every row is stored by now or is given up with its wait: a sending
        // thread stuck in the system (a terminal held by Ctrl+S, a resolver
        // that does not answer) does not keep the run from ending.
        QTimer::singleShot(HardEndMs, QCoreApplication::instance(), [this] {
            HoldHistoryAppends();
            std::_Exit(128 + signalNumber.load());
        });
    });

    // The settings and the history must be files; whatever stands in their
    // place is never opened, and the run ends before anything is sent.
    SwitchLanguage(StoredLanguageCode());
    if (const QStringList notFiles = NotRegularProgramFiles({SettingsFileName, HistoryFileName}); !notFiles.isEmpty()) {
        for (const QString &problem : notFiles)
            Output->Message(problem);
        return SomeFailed;
    }
    // Without these only the activity log's entries, or a window's view of
    // the rows, are lost.
    for (const QString &problem : NotRegularProgramFiles({ActivityLogFileName, InstanceLockFileName}))
        Output->Message(problem);
    KeepProgramFolderPrivate();

    // What the window would read; the queue stays as it is.
    const QString settingsPath = ProgramFilePath(SettingsFileName);
    LoadSettings(settingsPath, [](const QString &code) { SwitchLanguage(code); });
    // A dry run needs no login: it sends nothing.
    if (!DryRun && (LoginName.isEmpty() || LoginPassword.isEmpty())) {
        const QString stored = IniFile::read(settingsPath).value_or(IniFile{}).readString(u"login", u"pass", {});
        if (!LoginName.isEmpty() && !stored.isEmpty())
            Output->Message(Tr("Uložené heslo nelze otevřít: klíčenka neodpověděla nebo klíč chybí. Uložte heslo "
                               "znovu příkazem parcelo-uploader --login JMÉNO nebo v dialogu Nastavení v okně "
                               "programu."));
        else
            Output->Message(Tr("Nejsou uloženy přihlašovací údaje. Uložte je příkazem parcelo-uploader --login "
                               "JMÉNO nebo v dialogu Nastavení v okně programu."));
        return NoLogin;
    }
    if (!DryRun)
        sealClearPasswords(settingsPath);
    if (!DryRun && TransfersAtOnce > 1) {
        // Each upload on a connection of its own, with the login's cookies
        // and the speed cap shared.
        const auto share = std::make_shared<HttpShare>();
        Sender->Share(share);
        for (int i = 1; i < TransfersAtOnce; ++i) {
            auto lane = std::make_unique<Lane>();
            lane->ownProgress = std::make_shared<TransferProgress>();
            lane->ownSender = std::make_unique<BatchSender>(lane->ownProgress,
                                                            [this](const THistoryRow &row) { storeRow(row); });
            lane->ownSender->Share(share);
            lane->progress = lane->ownProgress.get();
            lane->sender = lane->ownSender.get();
            lane->name = &lane->ownName;
            MoreLanes.push_back(std::move(lane));
        }
    }

    // Stored last on the sending thread, read after it has ended: Qt's wait
    // orders the two out of a thread sanitizer's sight, the atomic says it
    // where the sanitizer sees it, for the history rows too.
    std::atomic<int> sent{SomeFailed};
    QThread *sending = QThread::create([this, &sent] { sent.store(sendAll(), std::memory_order_release); });
    QObject::connect(sending, &QThread::finished, QCoreApplication::instance(), &QCoreApplication::quit);
    QTimer progress;
    progress.setInterval(ProgressIntervalMs);
    if (Output->ProgressShown()) {
        QObject::connect(&progress, &QTimer::timeout, &progress, [this] { drawProgress(); });
        progress.start();
    }
    sending->start();
    QCoreApplication::exec();
    sending->wait();
    delete sending;
    int status = sent.load(std::memory_order_acquire);
    progress.stop();
    Output->ClearProgress();

    // A window that was busy when a row was stored sees it now.
    ShowStoredRowsInWindow(untold, ProgramFolder());
    // An upload happened but its row is not in the history.
    if (historyFailed && status == AllSent)
        status = SomeFailed;
    // The uploads happened and are recorded, but a script never got their
    // addresses.
    if (const int error = Output->ResultError()) {
        Output->Message(StandardOutputErrorText(error));
        if (status == AllSent)
            status = SomeFailed;
    }
    if (const int number = signalNumber.load())
        return 128 + number;
    return status;
}

int SendCommand::sendAll()
{
    // The service's own limit, as the window learns it; the default when the
    // distribution server does not answer in time.
    StopOnly stopOnly(*Sender);
    TThreadStartup::FetchSizeLimit(DistributionHost(), BackgroundLimits{}, &stopOnly);
    if (Sender->StopRequested())
        return SomeFailed;

    QStringList names = Names;
    if (!ListSource.isEmpty()) {
        const NamesList list = ReadNamesList(ListSource, NullSeparated, [this] { return Sender->StopRequested(); });
        if (list.error) {
            const QString source = ListSource == QLatin1String("-") ? Tr("standardní vstup") : VisibleControls(ListSource);
            Output->Message(Format(Tr("Seznam souborů %s nelze číst: %s"), {source, SystemErrorText(list.error)}));
            return SomeFailed;
        }
        if (Sender->StopRequested())
            return SomeFailed;
        names += list.names;
    }

    const int32_t limitMB = UploadSizeLimitMB.load();
    const std::vector<NamedFile> files = CollectNamedFiles(names, CurrentFolderPath(), limitMB);
    bool failed = false;
    std::vector<const NamedFile *> sendable;
    for (const NamedFile &file : files) {
        if (file.Refusal == QueueRefusal::None) {
            sendable.push_back(&file);
            continue;
        }
        const QString why = QueueRefusalText(file.Refusal, VisibleControls(file.Shown), QStringLiteral(" "), limitMB);
        Output->Message(why);
        report(file, QStringLiteral("failed"), {}, 0, why);
        failed = true;
    }
    if (sendable.empty()) {
        // Only empty folders, or a list without names: a run that sent
        // nothing is no success.
        if (!failed)
            Output->Message(Tr("Není co odeslat: jmenované adresáře a seznamy neobsahují žádný soubor."));
        return SomeFailed;
    }
    if (DryRun)
        return reportDryRun(sendable, failed);

    // Every file named has its object, one never tried too, with the
    // reason why it was not.
    const auto reportNotTried = [this, &sendable](size_t from, const QString &result, const QString &reason) {
        for (size_t i = from; i < sendable.size(); ++i)
            report(*sendable[i], result, {}, 0, reason);
    };
    using Login = BatchSender::LoginOutcome::Result;
    // Its retries and their waits are shown as the files' are.
    Current->loggingIn = true;
    Current->name.set(Tr("Přihlašuji se…"));
    Progress->MarkChanged();
    const BatchSender::LoginOutcome login = Sender->LogIn(LoginName.get(), LoginPassword.get());
    Current->name.set({});
    Current->loggingIn = false;
    Output->ClearProgress();
    switch (login.result) {
    case Login::LoggedIn:
        break;
    case Login::Refused: {
        const QString why =
            Tr("Služba přihlášení odmítla. Zadejte správné údaje v dialogu Nastavení v okně programu.");
        Output->Message(why);
        reportNotTried(0, QStringLiteral("failed"), why);
        return LoginRefused;
    }
    case Login::Failed: {
        const QString why = Format(Tr("Nepodařilo se přihlásit: %s"), {login.reason});
        Output->Message(why);
        reportNotTried(0, QStringLiteral("failed"), why);
        return SomeFailed;
    }
    case Login::Stopped:
        reportNotTried(0, QStringLiteral("stopped"), Tr("zastaveno"));
        return SomeFailed;
    }

    Lane first;
    first.progress = Progress.get();
    first.sender = Sender.get();
    first.name = &Current->name;
    Batch batch{sendable, failed};
    // The further uploads, no more than there are files; one login serves all.
    std::vector<std::jthread> others;
    for (size_t i = 0; i < MoreLanes.size() && i + 1 < sendable.size(); ++i) {
        Lane &lane = *MoreLanes[i];
        if (QString problem; !lane.sender->TakeProxy(problem))
            break;
        others.emplace_back([this, &lane, &batch] { runLane(lane, batch); });
    }
    runLane(first, batch);
    others.clear();
    // Every file named has its object, one never tried too, with the
    // reason why it was not.
    if (batch.taken() < sendable.size()) {
        if (Sender->StopRequested() || !batch.serviceGone()) {
            reportNotTried(batch.taken(), QStringLiteral("stopped"), Tr("zastaveno"));
            batch.failed = true;
        } else {
            reportNotTried(batch.taken(), QStringLiteral("failed"), Tr("neodesláno: služba není dosažitelná"));
        }
    }
    return batch.failed ? SomeFailed : AllSent;
}

void SendCommand::runLane(Lane &lane, Batch &batch)
{
    using Result = BatchSender::FileOutcome::Result;
    for (const NamedFile *file = batch.take(*lane.sender); file; file = batch.take(*lane.sender)) {
        // Written out, as in the messages: a name's escape sequences would
        // otherwise reach the terminal and act there.
        lane.name->set(VisibleControls(file->Path.section(QLatin1Char('/'), -1)));
        const BatchSender::FileOutcome outcome = lane.sender->Send(file->Path);
        lane.name->set({});
        Output->ClearProgress();
        switch (outcome.result) {
        case Result::Sent:
            report(*file, QStringLiteral("sent"), outcome.url, outcome.seconds, outcome.reason, outcome.copies);
            break;
        case Result::Failed:
            batch.failed = true;
            Output->Message(Format(Tr("Soubor %s se nepodařilo odeslat: %s"), {VisibleControls(file->Shown), outcome.reason}));
            report(*file, QStringLiteral("failed"), {}, outcome.seconds, outcome.reason, outcome.copies);
            // A service that one file's whole retry schedule could not reach
            // is gone for now: each of the rest would wait the same out.
            if (outcome.unreached && batch.giveUp())
                Output->Message(Tr("Služba není dosažitelná, další soubory se neodesílají."));
            break;
        case Result::Stopped:
            batch.failed = true;
            report(*file, QStringLiteral("stopped"), {}, outcome.seconds, outcome.reason, outcome.copies);
            break;
        }
    }
}

void SendCommand::stopAll()
{
    Sender->RequestStop();
    for (const std::unique_ptr<Lane> &lane : MoreLanes)
        lane->sender->RequestStop();
}

void SendCommand::storeRow(const THistoryRow &row)
{
    // One upload's row at a time: the lanes would otherwise wait for each
    // other at the file's lock, and a stop gives up such a wait.
    const std::lock_guard<std::mutex> hold(storeLock);
    std::vector<HistoryFilePlace> places;
    const HistoryLockWait wait{[this] { return Sender->StopRequested(); },
                               [this](bool waiting) {
                                   waitingForHistory = waiting;
                                   Progress->MarkChanged();
                               }};
    if (const WriteError failed = AppendHistoryRows(ProgramFilePath(HistoryFileName), {row}, wait, &places)) {
        Output->Message(*failed);
        historyFailed = true;
        return;
    }
    untold.push_back({row, places.front()});
    if (windowSlow)
        return;
    if (ShowStoredRowsInWindow(untold, ProgramFolder()))
        untold.clear();
    else
        windowSlow = true;
}

void SendCommand::sealClearPasswords(const QString &settingsPath)
{
    // Only while no window runs on the folder: it writes the settings at its
    // close, and seals them then.
    const InstanceLock lock = InstanceLock::Take(ProgramFolder());
    if (lock.state() != InstanceLock::State::Held)
        return;
    if (const WriteError problem = SealClearPasswords(settingsPath))
        Output->Message(*problem);
}

int SendCommand::reportDryRun(const std::vector<const NamedFile *> &files, bool failed)
{
    uint64_t total = 0;
    for (const NamedFile *file : files) {
        total += file->Size;
        if (Json)
            report(*file, QStringLiteral("dry-run"), {}, 0, {});
        else
            Output->Result(QByteArray::number(qulonglong(file->Size)) + '\t' + shownName(*file));
    }
    const int count = int(files.size());
    Output->Message(Format(TrPlural("Odeslán by byl %d soubor, celkem %s.", "Odeslány by byly %d soubory, celkem %s.",
                                    "Odesláno by bylo %d souborů, celkem %s.", count),
                           {count, FormatFileSize(total)}));
    return failed ? SomeFailed : AllSent;
}

QByteArray SendCommand::shownName(const NamedFile &file) const
{
    // On a terminal written out, so that its control characters and bytes
    // cannot act there; into a pipe or a file its bytes as they were given.
    return Output->ResultsOnTerminal() ? InLocaleCharset(VisibleControls(file.Shown)) : PathBytes(file.Shown);
}

void SendCommand::report(const NamedFile &file, const QString &result, const QString &url, double seconds,
                         const QString &reason, int attempts)
{
    if (!Json) {
        // Only what was sent: the address, a tab, the name as it was given.
        // No address holds a control character: one that the service put in
        // is written out, so the line stays one line.
        if (result == QLatin1String("sent"))
            Output->Result(VisibleControls(url).toUtf8() + '\t' + shownName(file));
        return;
    }
    // Put together piece by piece: a name or an address may hold "%1" or
    // "%5C", which a chain of arg() calls would take for its placeholders.
    // A name that is not UTF-8 is shown with its bytes written out, and
    // given as its bytes too, for a script to find the file by.
    QString line = QStringLiteral("{\"path\":") + jsonString(ShownPath(file.Shown));
    if (HasRawBytes(file.Shown))
        line += QStringLiteral(",\"path_bytes\":\"") + QString::fromLatin1(PathBytes(file.Shown).toBase64())
                + QLatin1Char('"');
    line += QStringLiteral(",\"result\":") + jsonString(result) + QStringLiteral(",\"url\":") + jsonString(url)
            + QStringLiteral(",\"bytes\":") + QString::number(file.Size) + QStringLiteral(",\"seconds\":")
            + QString::number(seconds, 'f', 3) + QStringLiteral(",\"reason\":") + jsonString(reason)
            + QStringLiteral(",\"attempts\":") + QString::number(attempts) + QLatin1Char('}');
    Output->Result(line.toUtf8());
}

void SendCommand::drawProgress()
{
    if (!MoreLanes.empty() && !Current->loggingIn) {
        drawLanesProgress();
        return;
    }
    const QString name = Current->name.get();
    if (name.isEmpty() || !Progress->TakeChanged())
        return;
    const TransferProgress::Snapshot now = Progress->Read();
    StatusPanelState &panels = Current->panels;
    if (name != Current->drawnName) {
        // A new file begins with empty panels.
        Current->drawnName = name;
        Current->phaseEndsShown = now.PhaseEnds;
        ShowIdle(panels);
    }
    if (now.PhaseEnds != Current->phaseEndsShown) {
        Current->phaseEndsShown = now.PhaseEnds;
        ShowPhaseEnd(panels);
    }
    if (now.PhaseActive)
        ShowProgress(panels, now.FileSize, now.BytesSent,
                     std::chrono::nanoseconds(now.LastEventNs - now.PhaseStartNs));
    // While the sending waits, the line says for what, as the status bar does.
    ShowWait(panels, Sender->CurrentWait());
    // Another run appends to the history: all there is to say meanwhile.
    if (waitingForHistory) {
        Output->Progress(name, Tr("Čekám, až jiný běh programu dopíše historii"));
        return;
    }
    const QString waiting = WaitText(panels);
    // A wait is all there is to say: the figures of the sending stand still.
    if (!waiting.isEmpty() || Current->loggingIn) {
        Output->Progress(name, waiting);
        return;
    }
    Output->Progress(name, PanelText(panels, 2) + QStringLiteral("  ") + PanelText(panels, 1) + QStringLiteral("  ")
                               + PanelText(panels, 3));
}

void SendCommand::drawLanesProgress()
{
    // Each lane's mark is taken, so that none is left standing.
    bool changed = Progress->TakeChanged();
    for (const std::unique_ptr<Lane> &lane : MoreLanes)
        changed = lane->progress->TakeChanged() || changed;
    if (!changed)
        return;
    int busy = 0;
    QString oneName;
    // The sum of the bodies going out: their sizes, their bytes, their speeds.
    int64_t size = 0;
    int64_t sent = 0;
    double bytesPerSecond = 0;
    BatchSender::Wait wait;
    const auto look = [&](const TransferProgress &progress, const BatchSender &sender, const SharedText &name) {
        const QString shown = name.get();
        if (shown.isEmpty())
            return;
        ++busy;
        oneName = shown;
        const TransferProgress::Snapshot now = progress.Read();
        if (now.PhaseActive && now.FileSize > 0) {
            size += now.FileSize;
            sent += now.BytesSent;
            if (const int64_t ns = now.LastEventNs - now.PhaseStartNs; ns > 0)
                bytesPerSecond += double(now.BytesSent) * 1e9 / double(ns);
        }
        if (wait.kind == BatchSender::Wait::Kind::None)
            wait = sender.CurrentWait();
    };
    look(*Progress, *Sender, Current->name);
    for (const std::unique_ptr<Lane> &lane : MoreLanes)
        look(*lane->progress, *lane->sender, *lane->name);
    if (busy == 0)
        return;
    const QString name = busy == 1 ? oneName
                                   : Format(TrPlural("Odesílám %d soubor", "Odesílám %d soubory",
                                                     "Odesílám %d souborů", busy),
                                            {busy});
    StatusPanelState &panels = Current->panels;
    if (sent > 0 && bytesPerSecond > 0) {
        // As one transfer at the summed speed: the time the rest of these
        // bodies takes at it.
        ShowProgress(panels, size, sent, std::chrono::nanoseconds(int64_t(double(sent) * 1e9 / bytesPerSecond)));
        panels.WaitShown = StatusPanelState::Wait::None;
    } else {
        ShowPhaseEnd(panels);
        ShowWait(panels, wait);
    }
    if (waitingForHistory) {
        Output->Progress(name, Tr("Čekám, až jiný běh programu dopíše historii"));
        return;
    }
    if (const QString waiting = WaitText(panels); !waiting.isEmpty()) {
        Output->Progress(name, waiting);
        return;
    }
    Output->Progress(name, PanelText(panels, 2) + QStringLiteral("  ") + PanelText(panels, 1) + QStringLiteral("  ")
                               + PanelText(panels, 3));
}
