#include "checks/backgroundrequest.h"

#include "upload/httpclient.h"

std::optional<QByteArray> FetchDistributionFile(const QString &host, const QString &path,
                                                const BackgroundLimits &limits, IWorkEvents *events)
{
    HttpClient client(events);
    client.setTimeouts(limits.connect, limits.total);
    const HttpResult answer = client.get(QStringLiteral("http://") + host + path, limits.bodyCap);
    if (answer.failed() || answer.bodyOverCap)
        return std::nullopt;
    return answer.body;
}
