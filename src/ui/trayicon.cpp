#include "ui/trayicon.h"

#include "ui/programicon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

// Outside any namespace: the resources of a static library are registered
// by hand.
static void registerTrayPictures()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
}

QIcon TrayPicture(TrayState state)
{
    registerTrayPictures();
    const char *file = state == TrayState::Sending ? ":/icons/tray-sending.svg"
                       : state == TrayState::Error ? ":/icons/tray-error.svg"
                                                   : ":/icons/tray-idle.svg";
    const QIcon picture(QString::fromLatin1(file));
    // Without Qt's SVG support the program's own picture stands in.
    return picture.pixmap(22).isNull() ? ProgramIcon() : picture;
}

TrayIcon::TrayIcon(const Actions &actions, QObject *parent)
    : QObject(parent), contextMenu(std::make_unique<QMenu>()), icon(new QSystemTrayIcon(this))
{
    contextMenu->setObjectName(QStringLiteral("PopupMenuTray"));
    contextMenu->setTitle(QStringLiteral("Parcelo Uploader"));
    contextMenu->addAction(actions.ShowHide);
    contextMenu->addSeparator();
    contextMenu->addAction(actions.UploadSwitch);
    contextMenu->addAction(actions.ShutdownAfter);
    contextMenu->addSeparator();
    contextMenu->addAction(actions.Exit);

    icon->setObjectName(QStringLiteral("TrayIcon"));
    icon->setIcon(TrayPicture(shown));
    icon->setContextMenu(contextMenu.get());
    connect(icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT clicked();
    });
    icon->show();
}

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
