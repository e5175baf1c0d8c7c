#include "upload/networkreachability.h"

#include <QNetworkInformation>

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
