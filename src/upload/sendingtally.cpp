// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/sendingtally.h"

#include "core/definitions.h"
#include "core/format.h"
#include "core/translate.h"

// Adds up each reported outcome and builds the texts from the running totals on request, so they
// cover what was reported up to that call.
void SendingTally::fileSent(const QString &url, int64_t size)
{
    ++sent;
    // A negative size adds nothing, so the sum stays fit for summaryText's unsigned cast.
    bytes += size > 0 ? size : 0;
    addresses.append(url);
}

void SendingTally::fileFailed()
{
    ++failed;
}

QString SendingTally::summaryText() const
{
    const QString files =
        Format(TrPlural("Odeslán %d soubor", "Odeslány %d soubory", "Odesláno %d souborů", sent), {sent});
    const QString size = FormatFileSize(uint64_t(bytes));
    if (failed == 0)
        return Format(Tr("%s, celkem %s."), {files, size});
    const QString failures = Format(TrPlural("%d chyba", "%d chyby", "%d chyb", failed), {failed});
    // With nothing sent and two failures, the zero files and zero size still come first.
    return Format(Tr("%s, celkem %s, %s."), {files, size, failures});
}

QString SendingTally::addressText() const
{
    QString text;
    for (const QString &address : addresses)
        text += address + LineBreak;
    return text;
}
