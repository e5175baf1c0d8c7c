// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/writeerror.h"

#include <QByteArray>
#include <QString>

// Any thread; the last of two saves of one path at once wins whole.

// Replaces the file at the path with the data as one step: the data go to a
// temporary file in the same folder, which is flushed to disk and renamed
// over the old file. A failed or interrupted save leaves the old file whole.
// The folder is created when it does not exist yet.
//
// On failure it returns "Unable to write to %s" with the path, and puts the
// system's reason into `reason` where one is given.
[[nodiscard]] WriteError SaveFileAtomically(const QString &path, const QByteArray &data, QString *reason = nullptr);
