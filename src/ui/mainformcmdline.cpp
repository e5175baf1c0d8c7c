// TMainForm: the files named on the command line, of this start and of later
// starts that hand theirs over.

#include "ui/mainform.h"

#include "core/definitions.h"
#include "core/programfolder.h"
#include "core/shellquote.h"
#include "core/singleinstance.h"
#include "core/userprompt.h"
#include "intake/fileintake.h"
#include "ui/programlifecycle.h"
#include "upload/activitylog.h"

#include <QGuiApplication>
#include <QTimer>

namespace {

const QString CmdLineTag = QStringLiteral("cmdline");

} // namespace

void TMainForm::AdoptSingleInstance(std::unique_ptr<SingleInstance> instance)
{
    singleInstance = instance.release();
    singleInstance->setParent(this);
    connect(singleInstance, &SingleInstance::handOverReceived, this, &TMainForm::handOverReceived);
}

void TMainForm::TakeCommandLine()
{
    if (setup.Arguments.isEmpty())
        return;
    // Linux hands a program its arguments split: the entry shows them as a
    // shell would take them back, the toolkit's own options included.
    appendCommandLineEntry(
        AppendLogEntry(ProgramFilePath(ActivityLogFileName), CmdLineTag, ShellQuotedCommandLine(setup.ProcessArguments)));
    intake->AddPaths(setup.Arguments);
}

void TMainForm::SingleInstanceCmdLineReceived(const QStringList &arguments)
{
    // One line per argument.
    appendCommandLineEntry(AppendLogEntryLines(ProgramFilePath(ActivityLogFileName), CmdLineTag, arguments));
    // No folder scan here: a folder counts as one and is reported as no file.
    intake->ConfirmAndAddFiles(arguments);
}

void TMainForm::appendCommandLineEntry(const WriteError &failure)
{
    // A lost entry never keeps the files out, and the user hears of the
    // failure once, not at every start that hands files over.
    if (failure && !logFailureShown) {
        logFailureShown = true;
        Prompt().ShowError(*failure);
    }
}

void TMainForm::bringToFront(const QString &activationToken)
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!isVisible())
        show();
    raise();
    // On Wayland the toolkit activates with the token it finds here (and
    // removes it); without one the compositor may only mark the window.
    if (!activationToken.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    activateWindow();
}

void TMainForm::handOverReceived(const HandOverRequest &handOver)
{
    // Once the program is ending nothing more is added: the queue is saved.
    if (life->ending())
        return;
    if (life->phase() == ProgramLifecycle::Phase::Creating) {
        pendingHandOvers.append(handOver);
        return;
    }
    bringToFront(handOver.ActivationToken);
    SingleInstanceCmdLineReceived(handOver.Arguments);
}

void TMainForm::takePendingHandOvers()
{
    if (pendingHandOvers.isEmpty())
        return;
    // From the event loop, once the window is shown.
    QTimer::singleShot(0, this, [this] {
        const QList<HandOverRequest> waiting = std::exchange(pendingHandOvers, {});
        for (const HandOverRequest &handOver : waiting)
            handOverReceived(handOver);
    });
}
