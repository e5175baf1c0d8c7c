// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/posixfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// The program's own files in its folder (settings.ini, files.dat, log.dat,
// upload.log, instance.lock) are used only while they are regular files. A
// FIFO, device, folder or socket put in their place is never opened for long
// enough to block: it is looked at first, opened without blocking, and
// refused with a message that names it and says what it is. Files the
// program makes are its user's alone (0600), whatever the umask. Any thread.

enum class FileKind {
    Missing, // nothing there, or nothing that can be looked at
    Regular,
    Folder,
    Fifo,
    CharacterDevice,
    BlockDevice,
    Socket,
    SymbolicLink,
    Other,
};

FileKind FileKindOf(mode_t mode) noexcept;
// What the name is; a symbolic link is followed unless followLinks is false.
FileKind FileKindAt(const QByteArray &name, bool followLinks = true) noexcept;

// "Soubor %s není obyčejný soubor, ale %s." with the path and the kind, in
// the language in force.
QString NotRegularFileText(const QString &path, FileKind kind);

// An open regular file, or why there is none.
struct OwnFile
{
    FileDescriptor descriptor; // open only on a regular file
    FileKind kind = FileKind::Missing;
    int error = 0; // errno when nothing could be opened

    bool isOpen() const noexcept { return descriptor.isOpen(); }
    // Neither missing nor a regular file.
    bool notRegular() const noexcept { return kind != FileKind::Missing && kind != FileKind::Regular; }
};

// open(2) with O_NONBLOCK, O_NOCTTY and O_CLOEXEC added; whatever is not a
// regular file is refused before it is opened, and checked again on the
// open descriptor. A file that O_CREAT makes gets mode 0600.
OwnFile OpenOwnFile(const QString &path, int flags);

// Makes the folder and the folders above it that are missing, each 0700
// whatever the umask; folders already there keep their mode. False when it
// is not a folder afterwards.
bool MakePrivateFolder(const QString &path);
