#include "core/languageswitch.h"
#include "core/terminationwatcher.h"
#include "ui/mainform.h"
#include "upload/threadupload.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char *argv[])
{
    // Catch a termination request from the very start; it is acted on once
    // the window's event loop runs.
    TerminationWatcher::InstallTerminationHandlers();

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("parcelo-uploader"));
    QCoreApplication::setOrganizationName(QString());
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Parcelo - Uploader"));
    QGuiApplication::setDesktopFileName(QStringLiteral("parcelo-uploader"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The window is first translated into the system's language; the stored
    // choice is applied when the settings are loaded.
    SwitchLanguage(QString());

    auto mainForm = std::make_unique<TMainForm>();
    QObject::connect(mainForm.get(), &TMainForm::FormClosed, &app, [](int status) { QCoreApplication::exit(status); });
    mainForm->FormCreate();
    mainForm->show();
    const int status = app.exec();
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
