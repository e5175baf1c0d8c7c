// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/terminalcommand.h"
#include "cli/terminaloutput.h"
#include "core/commandline.h"
#include "core/filepath.h"
#include "core/languageswitch.h"
#include "core/mocatalogue.h"
#include "core/programfolder.h"
#include "core/definitions.h"
#include "core/instancelock.h"
#include "core/singleinstance.h"
#include "core/standarddescriptors.h"
#include "core/terminationwatcher.h"
#include "core/translate.h"
#include "ui/mainform.h"
#include "ui/programicon.h"
#include "ui/scriptedanswers.h"
#include "ui/startrefusal.h"
#include "upload/threadupload.h"

#include <QApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Each as its bytes: a file name need not be UTF-8 (core/filepath.h).
QStringList processArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(PathFromBytes(argv[i]));
    return arguments;
}

// The token that lets the running instance's window come to the front; the
// toolkit takes the X11 one out of the environment when it starts.
QString activationToken()
{
    const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : wayland;
}

// The toolkit's arguments in the form its application object takes and
// keeps for its whole life.
struct ToolkitArguments
{
    explicit ToolkitArguments(const QStringList &arguments)
    {
        for (const QString &argument : arguments)
            bytes.push_back(PathBytes(argument));
        for (QByteArray &argument : bytes)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        argc = int(bytes.size());
    }
    ToolkitArguments(const ToolkitArguments &) = delete;
    ToolkitArguments &operator=(const ToolkitArguments &) = delete;

    std::vector<QByteArray> bytes;
    std::vector<char *> argv;
    int argc = 0;
};

void nothing(int) {}

// A write to a closed pipe or socket (standard error that nobody reads any
// more, say) fails with EPIPE, which the caller deals with, instead of
// ending the program. A handler that does nothing rather than SIG_IGN: an
// ignored signal stays ignored in the programs started from here (the
// browser), a handled one does not.
void survivePipesClosed()
{
    struct sigaction action = {};
    action.sa_handler = nothing;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

QtMessageHandler passedOn = nullptr;
// The command line of a start that may have to hand it over without a display.
const HandOverRequest *handOverWithoutDisplay = nullptr;

// What the toolkit says while it starts, held until it has a display or has
// given up: a start that hands its files over says nothing of the display
// it did not find.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> heldMessages;

void passOn(const HeldMessage &held)
{
    const QMessageLogContext context(nullptr, 0, nullptr, held.category.constData());
    if (passedOn)
        passedOn(held.type, context, held.text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(held.text));
}

void passOnHeld()
{
    for (const HeldMessage &held : std::exchange(heldMessages, {}))
        passOn(held);
}

// Looked up in the catalogue itself: translators installed into an
// application object that is still being made would be sent events it
// cannot take yet.
QString inProgramLanguage(const SourceText &text)
{
    const QString path = CatalogueFileFor(StoredLanguageCode());
    if (!path.isEmpty())
        if (const auto catalogue = MoCatalogue::load(path))
            if (const QString translated = catalogue->lookup(text.source()); !translated.isEmpty())
                return translated;
    return QString::fromUtf8(text.source());
}

void whileToolkitStarts(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        heldMessages.push_back({type, QByteArray(context.category), message});
        return;
    }
    // The toolkit gives up for want of a display (its warnings before this
    // say which one it tried), with advice to reinstall the program. A
    // window that runs on the folder elsewhere (this start over SSH, say)
    // still takes the files.
    if (handOverWithoutDisplay && SingleInstance::HandOverToHolder(ProgramFolder(), *handOverWithoutDisplay)) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    passOnHeld();
    const QString program = QStringLiteral("parcelo-uploader: ");
    WriteText(stderr, program
                          + inProgramLanguage(TrNoop("Okno programu nelze otevřít: sada nástrojů Qt nenašla displej, "
                                                     "který by mohla použít."))
                          + QLatin1Char('\n') + program
                          + inProgramLanguage(TrNoop("Bez okna odešle soubory parcelo-uploader --send; nápovědu "
                                                     "vypíše parcelo-uploader --help."))
                          + QLatin1Char('\n'));
    // Nothing of the program folder is open or written yet, and no
    // destructor may run inside the toolkit's half-made object.
    std::_Exit(1);
}

// The window's application object. A start that the toolkit can give no
// display (none named, or one it cannot reach, as over SSH) hands its
// command line to a window that runs on the folder, or else ends with
// status 1 and a word on standard error instead of the toolkit's abort.
std::unique_ptr<QApplication> startToolkit(int &argc, char **argv, const HandOverRequest &handOver)
{
    passedOn = qInstallMessageHandler(whileToolkitStarts);
    handOverWithoutDisplay = &handOver;
    auto app = std::make_unique<QApplication>(argc, argv);
    handOverWithoutDisplay = nullptr;
    passOnHeld();
    qInstallMessageHandler(passedOn);
    passedOn = nullptr;
    return app;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything is opened: nothing of the program's may take the
    // number of a closed standard stream.
    OpenClosedStandardDescriptors();
    // Catch a termination request from the very start; it is acted on once
    // the window's event loop runs.
    TerminationWatcher::InstallTerminationHandlers();
    // A file-size limit makes a write fail, which the saves report, instead
    // of ending the process in the middle of one.
    std::signal(SIGXFSZ, SIG_IGN);
    survivePipesClosed();

    // As the process got them. They are read before any application object
    // exists: the toolkit is given its own options only, never a file name.
    const QStringList startArguments = processArguments(argc, argv);
    const CommandLine commandLine = CommandLine::Parse(startArguments);
    if (commandLine.mode() != CommandLine::Mode::Window)
        return RunWithoutWindow(commandLine, argv[0]);
    const QString token = activationToken();
    // They travel as given, with this start's folder, which relative ones mean.
    QStringList arguments = commandLine.paths();
    // An empty argument (a script's empty "$FILE") names nothing.
    arguments.removeAll(QString());
    const HandOverRequest handOver{arguments, token, CurrentFolderPath()};

    ToolkitArguments toolkit(commandLine.toolkitArguments());
    const std::unique_ptr<QApplication> app = startToolkit(toolkit.argc, toolkit.argv.data(), handOver);
    QCoreApplication::setApplicationName(QStringLiteral("parcelo-uploader"));
    QCoreApplication::setOrganizationName(QString());
    // No application display name: the toolkit would append it to every
    // window title (see ui/applicationtitle.h).
    QGuiApplication::setDesktopFileName(QStringLiteral("cz.parcelo.Uploader"));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // What stands in place of the program's files is never opened: a start
    // that cannot use them says so, in the system's language, and ends.
    SwitchLanguage(QString());
    if (const QStringList notFiles = NotRegularProgramFiles(
            {SettingsFileName, QueueFileName, HistoryFileName, InstanceLockFileName});
        !notFiles.isEmpty()) {
        for (const QString &problem : notFiles)
            WriteText(stderr, QStringLiteral("Parcelo Uploader: ") + problem + QLatin1Char('\n'));
        ShowStartRefused(StartRefusal::NotRegularFiles, ProgramFolder(), notFiles);
        return 1;
    }
    // Only the activity log's entries are lost.
    for (const QString &problem : NotRegularProgramFiles({ActivityLogFileName}))
        WriteText(stderr, QStringLiteral("Parcelo Uploader: ") + problem + QLatin1Char('\n'));

    // Before anything else is created or read: a start while a program runs
    // for this program folder hands its arguments over and ends.
    SingleInstance::Claim claim = SingleInstance::ClaimInstance(ProgramFolder(), handOver);
    switch (claim.outcome) {
    case SingleInstance::Claim::Outcome::HandedOver:
        return 0;
    case SingleInstance::Claim::Outcome::Unreachable:
    case SingleInstance::Claim::Outcome::Unlockable:
        // Never beside the program that holds the folder: said on standard
        // error and in a box, and this start ends.
        std::fprintf(stderr, "parcelo-uploader: %s; this start ends\n", qPrintable(claim.problem));
        ShowStartRefused(claim.outcome == SingleInstance::Claim::Outcome::Unlockable ? StartRefusal::Unlockable
                                                                                        : StartRefusal::Unreachable,
                         ProgramFolder());
        return 1;
    case SingleInstance::Claim::Outcome::Alone:
        std::fprintf(stderr, "parcelo-uploader: %s; later starts cannot hand their files over\n",
                     qPrintable(claim.problem));
        break;
    case SingleInstance::Claim::Outcome::Listening:
        break;
    }

    KeepProgramFolderPrivate();
    QApplication::setWindowIcon(ProgramIcon());
    ScriptedAnswers::InstallFromEnvironment();
    // The window is first translated into the system's language; the stored
    // choice is applied when the settings are loaded.
    SwitchLanguage(QString());

    MainFormSetup setup;
    setup.ProcessArguments = startArguments;
    setup.Arguments = arguments;
    auto mainForm = std::make_unique<TMainForm>(std::move(setup));
    QObject::connect(mainForm.get(), &TMainForm::FormClosed, app.get(),
                     [](int status) { QCoreApplication::exit(status); });
    if (claim.instance)
        mainForm->AdoptSingleInstance(std::move(claim.instance));
    mainForm->FormCreate();
    mainForm->show();
    const int status = QApplication::exec();
    mainForm.reset();
    // Everything is saved. An upload worker still stuck in the system (a
    // file on a dead mount, say) must not hold up the end, and nothing may
    // be torn down under it.
    if (TThreadUpload::RunningCount() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
