#include "core/programfolder.h"

#include "buildconfig.h"
#include "core/definitions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ResolveProgramFolder(const QString &homeVariable, const QString &executableFolder,
                             const QString &appDataFolder)
{
    if (!homeVariable.isEmpty())
        return QDir::cleanPath(QDir(homeVariable).absolutePath());
    if (!executableFolder.isEmpty()
        && QFileInfo(QDir(executableFolder).filePath(QString::fromLatin1(SettingsFileName))).isFile())
        return QDir::cleanPath(executableFolder);
    return QDir::cleanPath(appDataFolder);
}

QString ProgramFolder()
{
    static const QString folder = ResolveProgramFolder(
        qEnvironmentVariable("PARCELO_UPLOADER_HOME"), QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return folder;
}

QString ProgramFilePath(const char *fileName)
{
    return ProgramFolder() + QLatin1Char('/') + QString::fromLatin1(fileName);
}

bool EnsureProgramFolder()
{
    return QDir().mkpath(ProgramFolder());
}

QStringList LocaleFolders()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    QStringList folders{QDir(exeDir).filePath(QStringLiteral("locale")),
                        QDir::cleanPath(exeDir + QStringLiteral("/../") + QStringLiteral(PARCELO_RELATIVE_DATADIR)
                                        + QStringLiteral("/locale")),
                        QStringLiteral(PARCELO_INSTALL_DATADIR "/locale")};
    folders.removeDuplicates();
    return folders;
}
