// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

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

// Creates the program folder if it does not exist yet, private to its user
// (0700, with any folder above it that is made too); false if it cannot.
bool EnsureProgramFolder();

// Whether the program folder is the per-user one the program makes for
// itself (rule 3), rather than one the user named or a portable copy's.
bool ProgramFolderIsOwn();

// For each of the named files of the program folder that is there but is no
// regular file, the message that says what it is (instance.lock's link is
// not followed: it is never used through one).
QStringList NotRegularProgramFiles(std::initializer_list<const char *> names);

// At the start: the program's own files in the folder that others may read
// or write are made its user's alone, and so is the folder when it is the
// program's own (a folder the user named, or a portable copy's, keeps its
// mode). Links are not followed.
void KeepProgramFolderPrivate();

// The rule above as a pure function, for the folders given.
QString ResolveProgramFolder(const QString &homeVariable, const QString &executableFolder,
                             const QString &appDataFolder);

// Folders that may hold the message catalogues, in the order they are tried:
// "locale" beside the executable, then the installed data folder.
QStringList LocaleFolders();
