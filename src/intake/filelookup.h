// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/posixfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include <sys/types.h>

// What the file system says about a path, links followed.
struct FileLookup
{
    bool isFile = false; // a regular file with a real size (a folder, a device or a pipe is none)
    // Something that is neither a folder nor such a file: a FIFO, a device,
    // a socket, or a file of a kernel's file system (/proc, /sys) whose size
    // says nothing of what reading it gives.
    bool other = false;
    bool folder = false;
    uint64_t size = 0;
    // Which file it is, for telling two names of one file apart.
    dev_t device = 0;
    ino_t inode = 0;
};

FileLookup LookUpFile(const QString &path);

// Look-ups of paths one after another, given in the file system's encoding.
// Lists hold many files of one folder after another: the folder is opened
// once and each name looked up in it, so the kernel walks the folder's path
// once instead of for every file. Links are followed as stat(2) follows them.
class FolderLookups
{
public:
    FileLookup lookUp(QByteArrayView name);

private:
    QByteArray folderName;
    QByteArray leaf;
    FileDescriptor folder;
};

// How many threads share the look-up of that many paths.
unsigned LookUpThreads(qsizetype paths);

// Runs work(0) to work(threads - 1) at the same time, work(0) on the calling
// thread, and returns once every one has ended.
void LookUpInShares(unsigned threads, const std::function<void(unsigned share)> &work);

// The same for every path, in order. A long list is shared out among a few
// threads: a look-up costs the kernel about a microsecond, and a folder tree
// brings a hundred thousand of them.
std::vector<FileLookup> LookUpFiles(const QStringList &paths);
