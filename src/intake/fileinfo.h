// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <cstdint>

// Any thread; the look-up may wait on the file system.

// A file's size in bytes and the text the queue shows for it.
struct TFileInfo
{
    uint64_t Size = 0; // 0 when the file cannot be found
    QString SizeText;
};

// Looks the path up without opening the file.
void GetFileInfo(const QString &path, TFileInfo &info);
