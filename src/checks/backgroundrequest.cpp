// SPDX-License-Identifier: GPL-3.0-or-later

#include "checks/backgroundrequest.h"

#include "upload/httpclient.h"

std::optional<QByteArray> FetchDistributionFile(const QString &host, const QString &path,
                                                const BackgroundLimits &limits, IWorkEvents *events)
{
    HttpClient client(events);
    // Without its bounds a check could wait for good: it fails, silently.
    if (!client.setTimeouts(limits.connect, limits.total))
        return std::nullopt;
    const HttpResult answer = client.get(QStringLiteral("http://") + host + path, limits.bodyCap);
    if (answer.failed() || answer.bodyOverCap)
        return std::nullopt;
    return answer.body;
}
