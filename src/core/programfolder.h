#pragma once

#include <QString>
#include <QStringList>

// Any thread: the folder is worked out once, at the first call.

// The folder that holds settings.ini, files.dat, log.dat and upload.log,
// first match wins:
//  1. the folder named by PARCELO_UPLOADER_HOME;
//  2. the executable's folder, when a settings.ini lies there (a portable copy);
//  3. the per-user application data folder (~/.local/share/parcelo-uploader).
// It is not created here; writers create it when they first write.
QString ProgramFolder();

// The full path of one of the program's files.
QString ProgramFilePath(const char *fileName);

// Creates the program folder if it does not exist yet; false if it cannot.
bool EnsureProgramFolder();

// The rule above as a pure function, for the folders given.
QString ResolveProgramFolder(const QString &homeVariable, const QString &executableFolder,
                             const QString &appDataFolder);

// Folders that may hold the message catalogues, in the order they are tried:
// "locale" beside the executable, then the installed data folder.
QStringList LocaleFolders();
