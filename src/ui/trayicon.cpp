// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/trayicon.h"

#include "ui/actionicons.h"
#include "ui/programicon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

// Shows the program's state in the system tray and offers a menu of the caller's actions. The
// state last drawn is kept in shown, which setState compares before it fetches a new picture
// through TrayPicture. Clicks leave as the clicked signal.
QIcon TrayPicture(TrayState state)
{
    const QIcon picture = BundledPicture(state == TrayState::Sending ? QStringLiteral("tray-sending.svg")
                                         : state == TrayState::Error ? QStringLiteral("tray-error.svg")
                                                                     : QStringLiteral("tray-idle.svg"));
    // Without Qt's SVG support the program's own picture stands in.
    return picture.pixmap(22).isNull() ? ProgramIcon() : picture;
}

TrayIcon::TrayIcon(const Actions &actions, QObject *parent)
    : QObject(parent), contextMenu(std::make_unique<QMenu>()), icon(new QSystemTrayIcon(this))
{
    // setContextMenu takes no ownership, so the menu has to live in this object for as long as the
    // icon does.
    contextMenu->setObjectName(QStringLiteral("PopupMenuTray"));
    contextMenu->setTitle(QStringLiteral("Parcelo Uploader"));
    contextMenu->addAction(actions.ShowHide);
    contextMenu->addSeparator();
    contextMenu->addAction(actions.UploadSwitch);
    // Skip alone may be null; the other actions are added unchecked.
    if (actions.Skip)
        contextMenu->addAction(actions.Skip);
    contextMenu->addAction(actions.ShutdownAfter);
    contextMenu->addSeparator();
    contextMenu->addAction(actions.Exit);

    icon->setObjectName(QStringLiteral("TrayIcon"));
    icon->setIcon(TrayPicture(shown));
    icon->setContextMenu(contextMenu.get());
    connect(icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as the context menu or a middle click, emit nothing.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT clicked();
    });
    icon->show();
}

// Left to QObject, the icon would be deleted as a child only after the members, the menu among
// them, were gone. Deleting it here also takes it off the parent's list, so it is not deleted
// twice.
TrayIcon::~TrayIcon()
{
    // The icon goes before the menu it shows.
    delete icon;
}

void TrayIcon::setState(TrayState state)
{
    if (state == shown)
        return;
    shown = state;
    icon->setIcon(TrayPicture(state));
}

void TrayIcon::setToolTip(const QString &text)
{
    if (icon->toolTip() != text)
        icon->setToolTip(text);
}
