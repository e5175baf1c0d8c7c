// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class QDBusPendingCallWatcher;

// The desktop's notification service (org.freedesktop.Notifications) as the
// program uses it: one notification per kind at a time, each new one
// replacing the last of its kind, with the two actions where the service
// offers actions. Every call is asynchronous: without a service nothing
// happens, nothing waits and nothing is reported. User-interface thread.
class DesktopNotifications : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopNotifications)

public:
    enum class Kind { QueueSent, FileFailed, LoginRefused, StillRunning };
    static constexpr int KindCount = 4;

    struct Notice
    {
        QString Summary;         // a complete sentence
        QString Body;            // complete sentences, plain text
        bool CopyAction = false; // offers "Zkopírovat URL"
        bool Failure = false;    // a failure rather than a piece of news
    };

    // The bus the service is asked on; the session bus when none is given.
    explicit DesktopNotifications(QObject *parent = nullptr);
    DesktopNotifications(const QDBusConnection &bus, QObject *parent);
    ~DesktopNotifications() override;

    void show(Kind kind, const Notice &notice);

    // The action keys the program offers.
    static const QString DefaultAction;
    static const QString CopyAction;

Q_SIGNALS:
    // The user chose the notification itself (bring the window to the
    // front) or "Zkopírovat URL"; activationToken is the desktop's token for
    // raising a window, empty where it gave none.
    void defaultActionInvoked(const QString &activationToken);
    void copyActionInvoked();

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onActivationToken(uint id, const QString &token);
    void onClosed(uint id, uint reason);

private:
    void listen();
    void notify(Kind kind, const Notice &notice, const QStringList &capabilities);
    bool isOurs(uint id) const;

    QDBusConnection bus;
    bool listening = false;
    std::array<uint32_t, KindCount> shown{}; // the id of each kind's last notification; 0: none
    QHash<uint, QString> tokens;
};
