// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/trayicon.h"
#include "upload/sendingtally.h"
#include "upload/uploadview.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QWidget;
class DesktopNotifications;
class LauncherEntry;
class PacedCall;

// What the desktop learns of the sending outside the window: notifications
// when the queue has been sent, when a file fails and when the login is
// refused; the tray icon with its state, tooltip and menu; the progress and
// count on the launcher. The upload view reports here as the worker goes;
// the window is reached only through the parts below. User-interface thread.
class DesktopIntegration : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopIntegration)

public:
    struct Window
    {
        QWidget *MainWindow = nullptr;
        QAction *UploadSwitch = nullptr;
        QAction *Skip = nullptr;
        QAction *ShutdownAfter = nullptr;
        QAction *Exit = nullptr;
        // How much of the stretch of sending has gone between two files.
        std::function<double()> ShareBetweenFiles;
    };

    // How often, at most, the tray's tooltip changes while a file goes out.
    static constexpr int ToolTipIntervalMs = 1000;

    explicit DesktopIntegration(Window window, QObject *parent = nullptr);
    ~DesktopIntegration() override;

    // Puts the icon into the tray where the desktop has one; once the window
    // is shown, so the start does not wait for the desktop.
    void start();

    // The upload view, as the worker reports.
    void fileStarting(const QString &path, int64_t size);
    // reason: why a failed file failed, for its notification.
    void fileEnded(const QString &path, const QString &url, IUploadView::FileEnd end, int64_t size,
                   const QString &reason);
    void loginRefused();
    void queueSent();
    // The four status panels' texts and what the worker waits for (empty:
    // nothing), whenever they change.
    void statusShown(const std::array<QString, 4> &panels, const QString &wait);
    // How much of this stretch of sending has gone, 0..1.
    void shareShown(double share);

    // The window: sending was switched on or off.
    void sendingSwitched();
    // Closing the window only hides it: so set, and a tray to come back from.
    bool closeHidesWindow() const;
    // Hides the window; the first time in a run a notification says where it went.
    void hideToTray();

    // The retranslation of the window: the tray's own texts follow.
    void retranslate();

Q_SIGNALS:
    // The window is wanted in front, shown, raised and active (with the
    // desktop's token, when it gave one).
    void raiseRequested(const QString &activationToken);

private:
    bool sending() const;
    void refresh();
    void showToolTip();
    void notify(int kind, const QString &summary, const QString &body, bool copyAction, bool failure);
    void openBatch();
    void toggleWindow();
    void copyAddresses();
    bool eventFilter(QObject *watched, QEvent *event) override;
    DesktopNotifications &notifications();
    LauncherEntry &launcher();

    Window window;
    QPointer<QWidget> mainWindow;
    QAction *showHide = nullptr;
    std::unique_ptr<TrayIcon> tray;
    DesktopNotifications *notices = nullptr; // made at the first notification
    LauncherEntry *launcherEntry = nullptr;  // made at the first progress
    PacedCall *toolTipPace = nullptr;

    // The stretch of sending under way, from its first file (or refused
    // login) to the queue running empty.
    bool batchOpen = false;
    bool failureInBatch = false;
    SendingTally batch;
    // The addresses the last "Zkopírovat URL" offer copies.
    QString offeredAddresses;

    QStringList filesInTransfer; // in the order they began
    double stretchShare = 0;
    std::array<QString, 4> panels;
    QString waitShown;
    bool toldOfTray = false;
};
