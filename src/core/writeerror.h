// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <optional>

// Any thread: a plain value.

// What a write of a file returns: nothing when it succeeded, else the text
// to show the user as it stands. Each caller decides what a failure skips.
using WriteError = std::optional<QString>;

// "Unable to write to %s" with the path, translated.
QString UnableToWriteText(const QString &path);
