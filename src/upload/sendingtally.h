// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What one stretch of sending has done, from its first file until the queue
// has run empty: the files sent with their addresses and sizes, and the
// files that failed for good.
//
// User-interface thread only, where the worker's notices of each file arrive.
class SendingTally
{
public:
    void fileSent(const QString &url, int64_t size);
    void fileFailed();

    bool isEmpty() const noexcept { return sent == 0 && failed == 0; }
    int sentCount() const noexcept { return sent; }
    int failedCount() const noexcept { return failed; }
    int64_t sentBytes() const noexcept { return bytes; }

    // "Odesláno 5 souborů, celkem 12,40 MB, 1 chyba." in the language in
    // force: a complete sentence, the failures only where there were any.
    QString summaryText() const;
    // The addresses of the files sent, each followed by LineBreak, as the
    // history's copy puts them on the clipboard.
    QString addressText() const;

private:
    int sent = 0;
    int failed = 0;
    int64_t bytes = 0;
    QStringList addresses;
};
