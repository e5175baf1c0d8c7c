// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/definitions.h"
#include "core/storedtext.h"
#include "core/writeerror.h"
#include "intake/filelookup.h"

#include <QString>
#include <QStringList>

#include <thread>
#include <vector>

class FileIntake;
class QueueModel;

// The saved queue (files.dat): one full path per line, row 1 first.

// Replaces the queue with the stored paths, each put through the intake's
// AddFile exactly as stored, under one hold of QueueLock. A missing or
// unreadable file leaves the queue empty and says nothing. Each row
// remembers the encoding of its line.
void LoadQueue(const QString &path, FileIntake &intake);

// The stored queue read and its files looked up on a thread of its own,
// begun while the window is made, so that the load finds that work done. A
// long file is shared out among a few threads, each of which decodes its
// lines, looks their files up and makes their rows.
class QueueFileReader
{
public:
    explicit QueueFileReader(const QString &path);
    // Waits for the reading to end.
    ~QueueFileReader();
    QueueFileReader(const QueueFileReader &) = delete;
    QueueFileReader &operator=(const QueueFileReader &) = delete;

    struct Contents
    {
        bool readable = false;
        std::vector<TQueueRow> rows; // each with its path and encoding
        std::vector<FileLookup> files; // one for each row
    };
    // Waits for the reading to end; what it found, once.
    Contents take();

private:
    Contents contents;
    std::jthread reading;
};

// LoadQueue with what the reader found.
void LoadQueue(QueueFileReader &reader, FileIntake &intake);

// Writes every row's path, each in the encoding it was read in, and after
// them the further paths given (files taken for the queue that have no row
// yet). Nothing is written when there are no further paths, the queue has
// not changed since it was loaded or last saved, and the file is still
// there. When the file cannot be written the old file stays as it was and
// the error is returned.
[[nodiscard]] WriteError SaveQueue(const QString &path, QueueModel &queue, const QStringList &alsoQueued = {});
