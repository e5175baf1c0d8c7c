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

private:
    QString folder;
    int janitorPipe = -1;
};

// SIGTERM, SIGINT and SIGHUP end the process at once, as for any command
// line tool. For benchmarks that build the program's main window, whose
// constructor turns these signals into its close sequence.
void EndOnSignals();

} // namespace bench
