// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/webaddress.h"

#include <QDesktopServices>
#include <QUrl>

bool OpenWebAddress(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    // A scheme-less address such as "page.html" fails here, and so does "http:" with no host
    // behind it.
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || address.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(address);
}
