#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// What the file system says about a path, links followed.
struct FileLookup
{
    bool isFile = false; // a regular file (a folder, a device or a pipe is none)
    uint64_t size = 0;
};

FileLookup LookUpFile(const QString &path);

// The same for every path, in order. A long list is shared out among a few
// threads: a look-up costs the kernel about a microsecond, and a folder tree
// brings a hundred thousand of them.
std::vector<FileLookup> LookUpFiles(const QStringList &paths);
