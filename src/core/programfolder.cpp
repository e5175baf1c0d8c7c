// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/programfolder.h"

#include "buildconfig.h"
#include "core/definitions.h"
#include "core/instancelock.h"
#include "core/ownfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Decides where the program's files live, and builds their paths, checks and permissions on that
// one answer. ResolveProgramFolder makes the choice from its arguments and the disk; ProgramFolder
// feeds it the real environment and keeps the result for the life of the process. The result is a
// cleaned path in each case, which lets ProgramFolderIsOwn compare folders as text.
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
    // The static is initialised once even when several threads arrive together. The application
    // object must exist by then, as applicationDirPath needs it, and a later change of the
    // variable or a new settings.ini has no effect.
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
    return MakePrivateFolder(ProgramFolder());
}

bool ProgramFolderIsOwn()
{
    // The variable is tested separately because it may name the per-user folder itself, which
    // still counts as the user's choice.
    return qEnvironmentVariable("PARCELO_UPLOADER_HOME").isEmpty()
           && QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)) == ProgramFolder();
}

QStringList NotRegularProgramFiles(std::initializer_list<const char *> names)
{
    QStringList problems;
    for (const char *name : names) {
        const QString path = ProgramFilePath(name);
        const bool link = std::strcmp(name, InstanceLockFileName) != 0;
        const FileKind kind = FileKindAt(QFile::encodeName(path), link);
        // A missing file is no problem, as it may not have been written yet.
        if (kind != FileKind::Missing && kind != FileKind::Regular)
            problems.append(NotRegularFileText(path, kind));
    }
    return problems;
}

void KeepProgramFolderPrivate()
{
    const QString folder = ProgramFolder();
    if (ProgramFolderIsOwn()) {
        const QByteArray name = QFile::encodeName(folder);
        struct stat st;
        // Only the bits of group and others go: 0755 becomes 0700, and 02755 becomes 02700. The
        // owner check also keeps a run as root from changing another user's folder.
        if (::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
            && (st.st_mode & 077) != 0)
            ::chmod(name.constData(), st.st_mode & 07700);
    }
    // Looked at, not opened: a file is first opened by the step that reads it.
    for (const char *file : {SettingsFileName, QueueFileName, HistoryFileName, ActivityLogFileName,
                             static_cast<const char *>(InstanceLockFileName)}) {
        const QByteArray name = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(file));
        struct stat st;
        // The owner gains read and write if they were lacking, so 0444 becomes 0600, while 0755
        // becomes 0700. A file already closed to others, such as one with 0400, is left as it is.
        if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && (st.st_mode & 077) != 0)
            ::chmod(name.constData(), (st.st_mode & S_IRWXU) | S_IRUSR | S_IWUSR);
    }
}

QStringList LocaleFolders()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    QStringList folders{QDir(exeDir).filePath(QStringLiteral("locale")),
                        QDir::cleanPath(exeDir + QStringLiteral("/../") + QStringLiteral(PARCELO_RELATIVE_DATADIR)
                                        + QStringLiteral("/locale")),
                        QStringLiteral(PARCELO_INSTALL_DATADIR "/locale")};
    // The second and third folders can be the same one in an installed copy. The first occurrence
    // is kept, so the order of trying does not change.
    folders.removeDuplicates();
    return folders;
}
