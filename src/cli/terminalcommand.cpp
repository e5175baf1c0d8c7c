// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/terminalcommand.h"

#include "checks/version.h"
#include "cli/logincommand.h"
#include "cli/sendcommand.h"
#include "cli/terminaloutput.h"
#include "core/commandline.h"
#include "core/definitions.h"
#include "core/languageswitch.h"
#include "core/programfolder.h"
#include "storage/inifile.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>

// Picks the form that the parsed command line names, runs it in an application object without a
// display and hands back its exit status. Help and usage errors are written here, after a switch
// to the language stored in the settings; sending, login and logout get the whole command line and
// run to their own status.
QString StoredLanguageCode()
{
    const std::optional<IniFile> ini = IniFile::read(ProgramFilePath(SettingsFileName));
    return ini ? ini->readString(u"global", u"language", QString()) : QString();
}

int RunWithoutWindow(const CommandLine &commandLine, char *programPath)
{
    // The toolkit sees none of the arguments: they are read already.
    int argc = 1;
    // QCoreApplication keeps references to argc and argv, so both are locals that outlive it; the
    // null ends the array as in main.
    char *argv[] = {programPath, nullptr};
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("parcelo-uploader"));
    QCoreApplication::setOrganizationName(QString());

    // What could not be written is said on standard error, and the status
    // is no success: a script must not take the missing text for one.
    const auto printed = [](const QString &text) {
        if (WriteText(stdout, text))
            return 0;
        // Kept before the language switch, which reads the settings file and may overwrite errno.
        // The version text is printed without a switch, so the error line needs this one.
        const int error = errno;
        SwitchLanguage(StoredLanguageCode());
        WriteText(stderr, QStringLiteral("parcelo-uploader: ") + StandardOutputErrorText(error) + QLatin1Char('\n'));
        return 1;
    };
    switch (commandLine.mode()) {
    case CommandLine::Mode::Help:
        SwitchLanguage(StoredLanguageCode());
        return printed(CommandLine::HelpText());
    case CommandLine::Mode::Version:
        return printed(QStringLiteral("Parcelo Uploader ") + FileVersionText() + QLatin1Char('\n'));
    case CommandLine::Mode::UsageError:
        SwitchLanguage(StoredLanguageCode());
        WriteText(stderr, commandLine.UsageErrorText());
        return 2;
    case CommandLine::Mode::Send:
        return SendCommand(commandLine).Run();
    case CommandLine::Mode::Login:
    case CommandLine::Mode::Logout:
        return LoginCommand(commandLine).Run();
    case CommandLine::Mode::Window:
        break;
    }
    // Only the window mode gets here; it has no form to run, so the status is 2.
    return SendCommand::UsageError;
}
