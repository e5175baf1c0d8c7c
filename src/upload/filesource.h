// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/posixfile.h"
#include "upload/failure.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class LocalFiles;

// The bytes of one file to be sent. A file on a local file system whose
// reads cannot hang (LocalFiles) is opened and read on the caller's thread,
// straight into the caller's buffer. Any other file is opened and read on a
// thread of its own: the caller waits for that thread in short slices and
// gives up as soon as it is asked to break off, so a file system that
// stalls (a dead network mount) never holds the caller; the stuck system
// call stays behind on its thread, which ends whenever the call returns.
// What the page cache already holds of such a file the caller reads itself,
// with a read that cannot wait, where the file system allows that.
class FileSource
{
public:
    // Asked while waiting; true gives up.
    using BreakOff = std::function<bool()>;

    // local: what the caller's thread knows of the local file systems; none:
    // every file is opened on a thread.
    explicit FileSource(LocalFiles *local = nullptr);
    // Lets the reading thread go; it ends at its next step.
    ~FileSource();
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    // Opens the file without blocking on a FIFO or a device, and accepts it
    // only when the opened file is a regular one. Its size is taken from the
    // open file, and that many bytes are sent. None when it is open;
    // BrokenOff when the break-off came first.
    Failure open(const QString &path, const BreakOff &breakOff);

    int64_t size() const noexcept { return Size; }
    // The file is read on the caller's thread, with no thread of its own.
    bool readsHere() const noexcept { return ReadsHere; }

    // Up to max bytes, in order: 0 once the size taken at the opening is
    // read; -1 when the break-off came first or the file failed (failure()
    // says which).
    int64_t read(char *buffer, int64_t max, const BreakOff &breakOff);

    Failure failure() const;

private:
    struct Shared;
    int64_t readHere(char *buffer, int64_t max);

    LocalFiles *const Local;
    std::shared_ptr<Shared> shared;
    FileDescriptor Direct; // the open file, for reads that cannot wait, or all reads here
    bool ReadsHere = false;
    Failure HereFailure; // of the opening or a read here
    int64_t Size = 0;
    int64_t Delivered = 0;
    bool Asked = false; // the thread has a read of ours to do or to hand over
    bool brokenOff = false;
};
