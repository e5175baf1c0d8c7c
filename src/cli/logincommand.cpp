// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/logincommand.h"

#include "cli/passwordprompt.h"
#include "cli/terminalcommand.h"
#include "cli/terminaloutput.h"
#include "core/commandline.h"
#include "core/definitions.h"
#include "core/format.h"
#include "core/instancelock.h"
#include "core/languageswitch.h"
#include "core/programfolder.h"
#include "core/terminationwatcher.h"
#include "core/translate.h"
#include "core/visiblecontrols.h"
#include "storage/settingsfile.h"
#include "upload/batchsender.h"
#include "upload/httpclient.h"
#include "upload/transferprogress.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

// Stores or clears the service login from the terminal. Run loads the settings and checks that the
// program folder can be held, then goes on to logIn or logOut, which both write through store.
// logIn has the service check the login on a second thread, while the event loop here waits for
// that thread and listens for signals. What happened is returned as the exit code, 128 plus the
// signal number after a break-off by signal.
LoginCommand::LoginCommand(const CommandLine &commandLine)
    : Logout(commandLine.mode() == CommandLine::Mode::Logout), Name(commandLine.loginName()),
      Output(std::make_unique<TerminalOutput>(stdout, stderr, false))
{
    if (commandLine.verbose())
        SetRequestTrace([output = Output.get()](const QString &line) { output->Trace(line); });
    Sender = std::make_unique<BatchSender>(std::make_shared<TransferProgress>());
}

LoginCommand::~LoginCommand()
{
    // Sender goes first, while the trace and its output still stand. The trace holds a bare
    // pointer to Output, so it must be cleared before the members are destroyed.
    Sender.reset();
    SetRequestTrace({});
}

int LoginCommand::Run()
{
    // The settings must be a file; whatever stands in its place is never
    // opened or written.
    SwitchLanguage(StoredLanguageCode());
    if (const QStringList notFiles = NotRegularProgramFiles({SettingsFileName}); !notFiles.isEmpty()) {
        for (const QString &problem : notFiles)
            Output->Message(problem);
        return NotStored;
    }
    KeepProgramFolderPrivate();
    const QString settingsPath = ProgramFilePath(SettingsFileName);
    // The language, the proxy and the retries, as the window reads them.
    LoadSettings(settingsPath, [](const QString &code) { SwitchLanguage(code); });
    // Said before the password is asked for, not after.
    if (!holdFolder())
        return NotStored;
    // The lock tested above was a temporary and is already gone, so none is held while the user
    // types or the service is asked; store takes its own.
    return Logout ? logOut(settingsPath) : logIn(settingsPath);
}

// Each failure is told to the user in here, so callers only have to return NotStored.
std::optional<InstanceLock> LoginCommand::holdFolder()
{
    // The folder has to exist before a lock can be taken in it.
    if (!EnsureProgramFolder()) {
        Output->Message(UnableToWriteText(VisibleControls(ProgramFolder())));
        return std::nullopt;
    }
    InstanceLock lock = InstanceLock::Take(ProgramFolder());
    switch (lock.state()) {
    case InstanceLock::State::Held:
        // Ownership passes to the caller, who holds the folder for as long as the returned value
        // lives.
        return lock;
    case InstanceLock::State::HeldElsewhere:
        Output->Message(Format(Tr("Se složkou programu %s běží okno programu, které by přihlášení při svém zavření "
                                  "přepsalo: změňte je v jeho dialogu Nastavení."),
                               {VisibleControls(ProgramFolder())}));
        break;
    case InstanceLock::State::NoFolder:
    case InstanceLock::State::Unusable:
        Output->Message(lock.problem());
        break;
    }
    return std::nullopt;
}

int LoginCommand::store(const QString &settingsPath, const QString &name, const QString &password)
{
    // Held while the file is written: a window may have started meanwhile.
    const std::optional<InstanceLock> lock = holdFolder();
    if (!lock)
        return NotStored;
    // A WriteError that tests true means the write failed, and it carries the text to show.
    if (const WriteError problem = StoreLogin(settingsPath, name, password)) {
        Output->Message(*problem);
        return NotStored;
    }
    return Stored;
}

int LoginCommand::logOut(const QString &settingsPath)
{
    // An empty name and password clear the stored login; the service is not asked.
    return store(settingsPath, {}, {});
}

int LoginCommand::logIn(const QString &settingsPath)
{
    const PasswordAnswer answer = ReadPassword(Format(Tr("Heslo pro %s: "), {VisibleControls(Name)}));
    // Tested before the password, so a break-off at the prompt ends without the message below.
    // Ctrl+C, signal 2, gives 130.
    if (answer.signalNumber)
        return 128 + answer.signalNumber;
    if (!answer.password || answer.password->isEmpty()) {
        Output->Message(Tr("Nebylo zadáno heslo; přihlášení není uloženo."));
        return NotStored;
    }
    const QString password = *answer.password;

    // The check, on a thread of its own; Ctrl+C breaks it off.
    TerminationWatcher watcher;
    std::atomic<int> signalNumber{0};
    QObject::connect(&watcher, &TerminationWatcher::terminationRequested, &watcher, [this, &signalNumber](int number) {
        int none = 0;
        // Only the first signal is kept: if 2 is followed by 15, the exchange finds 2 instead of 0
        // and changes nothing. The stop is requested each time.
        signalNumber.compare_exchange_strong(none, number);
        Sender->RequestStop();
    });
    // Written on the checking thread, read after it has ended.
    std::mutex outcomeMutex;
    BatchSender::LoginOutcome outcome;
    QThread *checking = QThread::create([&] {
        BatchSender::LoginOutcome checked = Sender->LogIn(Name, password);
        // Taken only after LogIn has returned, so the mutex is not held during the network work.
        const std::lock_guard<std::mutex> hold(outcomeMutex);
        outcome = std::move(checked);
    });
    // Connected before the start so that the end cannot be missed. The application object lives on
    // this thread, so the quit is queued and still takes effect if the check ends before exec
    // begins.
    QObject::connect(checking, &QThread::finished, QCoreApplication::instance(), &QCoreApplication::quit);
    checking->start();
    QCoreApplication::exec();
    // finished is emitted while the thread is still winding down, and a QThread must not be
    // deleted before it has ended.
    checking->wait();
    delete checking;
    const std::lock_guard<std::mutex> hold(outcomeMutex);

    using Result = BatchSender::LoginOutcome::Result;
    // The outcome decides, not the signal: a login accepted just before Ctrl+C took effect is
    // still stored.
    switch (outcome.result) {
    case Result::LoggedIn:
        return store(settingsPath, Name, password);
    case Result::Refused:
        Output->Message(Tr("Služba přihlášení odmítla; přihlášení není uloženo."));
        return Refused;
    case Result::Failed: {
        // Stored all the same: a machine set up while the service is away
        // sends once it is back.
        const int stored = store(settingsPath, Name, password);
        // If the write failed, store has already said why. The exit code is NotStored in both
        // cases, so only this message tells that the unchecked login was kept.
        if (stored == Stored)
            Output->Message(Format(Tr("Přihlášení se nepodařilo ověřit (%s); je uloženo a ověří se při prvním "
                                      "odesílání."),
                                   {outcome.reason}));
        return NotStored;
    }
    case Result::Stopped:
        break;
    }
    const int number = signalNumber.load();
    // Signal 15 gives 143; a stop without a recorded signal gives NotStored.
    return number ? 128 + number : NotStored;
}
