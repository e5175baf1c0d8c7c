// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "intake/fileintake.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Any thread: it looks the files up and keeps nothing.

// One file that a name on the command line stands for.
struct NamedFile
{
    QString Shown;  // the name as given; below a folder, the folder as given and the rest of the path
    QString Path;   // absolute
    uint64_t Size = 0;
    QueueRefusal Refusal = QueueRefusal::None;
};

// The files that the names stand for, in order, each checked by the rule of
// the queue's gate against the limit. Each name is made absolute against the
// base folder; a folder stands for the files below it, collected as the
// window's adds collect them (an empty folder for none); a name of nothing
// is one entry refused as missing, one of a FIFO, a device or a socket one
// refused as no regular file; an empty name names nothing and is passed
// over. Each file comes once, however often and by whichever names it is
// named (by its device and inode), where it was first named.
std::vector<NamedFile> CollectNamedFiles(const QStringList &names, const QString &baseFolder, int32_t limitMB);
