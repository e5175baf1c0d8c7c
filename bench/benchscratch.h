// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace bench {

// The benchmark's one temporary folder. TMPDIR points into it from its
// creation on, so the temporary files of the benchmark, of its peers and of
// the programs it starts all lie inside (and XDG_RUNTIME_DIR too, when it
// was not set). It is removed when the benchmark
// ends, and also when the benchmark is killed: a small janitor process,
// outside the benchmark's process group and deaf to SIGINT, SIGTERM and
// SIGHUP, waits for the benchmark to go and removes what is left.
//
// Beside it, a second folder on tmpfs (under /dev/shm), removed the same way,
// for what a benchmark wants to read from memory rather than from the file
// system of the temporary folder.
//
// Create it first thing in main, before any thread runs.
class Scratch
{
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    bool isValid() const noexcept { return !folder.isEmpty(); }
    QString path() const { return folder; }
    QString filePath(const QString &name) const { return folder + QLatin1Char('/') + name; }
    // The folder on tmpfs; empty where /dev/shm is no tmpfs one can write to.
    QString tmpfsPath() const { return memoryFolder; }

private:
    QString folder;
    QString memoryFolder;
    int janitorPipe = -1;
};

// SIGTERM, SIGINT and SIGHUP end the process at once, as for any command
// line tool. For benchmarks that build the program's main window, whose
// constructor turns these signals into its close sequence.
void EndOnSignals();

// The name of the file system the path lies on ("ext4", "tmpfs", ...), or
// its type number in hexadecimal when it is none of the usual ones.
QString FileSystemName(const QString &path);

} // namespace bench
