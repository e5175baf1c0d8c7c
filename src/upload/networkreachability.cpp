// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/networkreachability.h"

#include <QHostAddress>
#include <QNetworkInformation>
#include <QUrl>

bool IsLoopbackHost(const QString &hostAndPort)
{
    const QString host = QUrl(QStringLiteral("http://") + hostAndPort).host();
    if (host.isEmpty())
        return false;
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host.endsWith(u".localhost", Qt::CaseInsensitive))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

DesktopReachability::DesktopReachability(QObject *parent) : QObject(parent)
{
    // NetworkManager's word only: another back end (GLib's network monitor)
    // calls a machine offline that merely lacks a default route, though the
    // service may well be reachable from it.
    if (!QNetworkInformation::loadBackendByName(u"networkmanager"))
        return;
    QNetworkInformation *information = QNetworkInformation::instance();
    if (!information || !information->supports(QNetworkInformation::Feature::Reachability))
        return;
    known = true;
    connect(information, &QNetworkInformation::reachabilityChanged, this, &DesktopReachability::follow);
    follow();
}

void DesktopReachability::follow()
{
    const QNetworkInformation *information = QNetworkInformation::instance();
    const bool gone = information && information->reachability() == QNetworkInformation::Reachability::Disconnected;
    if (offline.exchange(gone, std::memory_order_acq_rel) != gone)
        Q_EMIT offlineChanged(gone);
}
