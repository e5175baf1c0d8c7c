// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "upload/workevents.h"

class QString;

// The worker's side of an upload: the progress of its requests and the two
// things an upload has done on the user-interface thread when it ends.
class IUploadEvents : public IWorkEvents
{
public:
    // The file is open and about to be sent; its size as the open file has it.
    virtual void SendingFile(int64_t size) = 0;
    // The service has taken the file and its result page is being read (true),
    // or has been read (false). A stop that only ends the sending lets the page
    // be read: the file is with the service, and without the page its address
    // is lost. Nothing to do where every stop ends the program.
    virtual void ReadingResult(bool /*reading*/) {}
    // The break-off under way is the user's skip of the file: it goes back to
    // the queue without a history row or a log entry. Asked once the upload
    // has been broken off; nothing to do where nobody skips.
    virtual bool Skipping() const { return false; }
    // The idle texts of the speed, share and time panels.
    virtual void ResetStatusTexts() = 0;
    // One history row for the upload that has just ended; reason: why it
    // failed, empty unless it did.
    virtual void AppendHistoryRow(const QString &path, const QString &url, const QString &outcome,
                                  const QString &reason) = 0;
};
