#include "core/languageswitch.h"
#include "core/terminationwatcher.h"
#include "ui/mainform.h"

#include <QApplication>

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

    TMainForm mainForm;
    QObject::connect(&mainForm, &TMainForm::FormClosed, &app, [](int status) { QCoreApplication::exit(status); });
    mainForm.FormCreate();
    mainForm.show();
    return app.exec();
}
