// SPDX-License-Identifier: GPL-3.0-or-later

// TMainForm: the files named on the command line, of this start and of later
// starts that hand theirs over.

#include "ui/mainform.h"

#include "core/definitions.h"
#include "core/handoverinbox.h"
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
    // A command line is acknowledged once it is kept; it is taken from the
    // event loop, since taking it asks questions.
    singleInstance->setInbox(handOvers.get());
    connect(singleInstance, &SingleInstance::handOverReceived, this,
            [this] { QTimer::singleShot(0, this, &TMainForm::takeHandOvers); });
    // History rows of a run without a window ask nothing: taken at once.
    connect(singleInstance, &SingleInstance::historyRowsReceived, this, [this] { life->takeHandedHistoryRows(); });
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

bool TMainForm::SingleInstanceCmdLineReceived(const QStringList &arguments)
{
    // No folder scan here: a folder counts as one and is reported as no file.
    // A question refused because the program is ending was not answered.
    return intake->ConfirmAndAddFiles(arguments) || !Prompt().Ending();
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

void TMainForm::takeHandOvers()
{
    // After FormCreate, one at a time; a hand-over that comes while one is
    // asked about waits for it. Once the program ends, the kept ones are
    // saved with the queue instead.
    if (takingHandOvers || life->phase() != ProgramLifecycle::Phase::Running || life->ending())
        return;
    takingHandOvers = true;
    while (!handOvers->isEmpty() && !life->ending()) {
        const HandOverRequest handOver = handOvers->first();
        bringToFront(handOver.ActivationToken);
        const QStringList arguments = HandOverInbox::AbsoluteArguments(handOver);
        // One line per argument.
        appendCommandLineEntry(AppendLogEntryLines(ProgramFilePath(ActivityLogFileName), CmdLineTag, arguments));
        handOvers->firstLogged();
        if (!SingleInstanceCmdLineReceived(arguments))
            break;
        handOvers->firstDone();
    }
    takingHandOvers = false;
}
