#pragma once

#include "core/writeerror.h"

#include <QString>

class FileIntake;
class QueueModel;

// The saved queue (files.dat): one full path per line, row 1 first.

// Replaces the queue with the stored paths, each put through the intake's
// AddFile exactly as stored, under one hold of QueueLock. A missing or
// unreadable file leaves the queue empty and says nothing.
void LoadQueue(const QString &path, FileIntake &intake);

// Writes every row's path. When the file cannot be written the old file
// stays as it was and the error is returned.
[[nodiscard]] WriteError SaveQueue(const QString &path, const QueueModel &queue);
