// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

// What the tray icon shows.
enum class TrayState {
    Idle,    // nothing is being sent
    Sending, // files are going out
    Error,   // a file failed or the login was refused in this stretch of sending
};

// The picture of each state (SVG in the program's resources).
QIcon TrayPicture(TrayState state);

// The program's icon in the desktop's tray (StatusNotifierItem over D-Bus
// where a watcher is on the bus, XEmbed otherwise): its picture, its
// tooltip and its menu. The menu shows the window's own actions, so their
// texts, enabled and checked states are those of the main menu. Exists only
// where the desktop has a tray. User-interface thread.
class TrayIcon : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayIcon)

public:
    struct Actions
    {
        QAction *ShowHide = nullptr;
        QAction *UploadSwitch = nullptr;
        QAction *Skip = nullptr;
        QAction *ShutdownAfter = nullptr;
        QAction *Exit = nullptr;
    };

    explicit TrayIcon(const Actions &actions, QObject *parent = nullptr);
    ~TrayIcon() override;

    void setState(TrayState state);
    TrayState state() const noexcept { return shown; }
    void setToolTip(const QString &text);
    QMenu *menu() const { return contextMenu.get(); }

Q_SIGNALS:
    // A click on the icon (or the desktop's way of activating it).
    void clicked();

private:
    std::unique_ptr<QMenu> contextMenu;
    QSystemTrayIcon *icon = nullptr;
    TrayState shown = TrayState::Idle;
};
