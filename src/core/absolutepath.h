// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Any thread: a function of its arguments alone.

// The path made absolute against the base folder (when it is relative), with
// "." and ".." parts and repeated separators resolved as text. Symbolic
// links are not resolved: "link/.." is the folder that holds "link".
QString MakeAbsolutePath(const QString &path, const QString &baseFolder);
