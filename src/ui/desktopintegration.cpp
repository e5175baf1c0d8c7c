// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/desktopintegration.h"

#include "core/definitions.h"
#include "core/desktopnotifications.h"
#include "core/format.h"
#include "core/launcherentry.h"
#include "core/pacedcall.h"
#include "core/translate.h"
#include "core/visiblecontrols.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include <utility>

// Turns the reports of the sending into what the tray, the launcher and the notifications show. A
// report updates the shared state (the open batch, the files in transfer, the panel texts, the
// share) and most then call refresh(), which derives the tray's state and the launcher's progress
// from it. The tooltip follows through a paced call, so a burst of reports does not rebuild it
// each time. Until start() has made a tray, the tray's steps are skipped while notifications and
// launcher progress go on.
DesktopIntegration::DesktopIntegration(Window parts, QObject *parent)
    : QObject(parent), window(std::move(parts)), mainWindow(window.MainWindow),
      toolTipPace(new PacedCall(ToolTipIntervalMs, [this] { showToolTip(); }, this))
{
    showHide = new QAction(this);
    showHide->setObjectName(QStringLiteral("TrayShowHide"));
    connect(showHide, &QAction::triggered, this, &DesktopIntegration::toggleWindow);
    // Watched so that the action's text follows the window however it is shown, hidden or
    // minimized, not only through toggleWindow().
    if (mainWindow)
        mainWindow->installEventFilter(this);
    retranslate();
}

DesktopIntegration::~DesktopIntegration()
{
    // The QPointer is null if the window was destroyed first.
    if (mainWindow)
        mainWindow->removeEventFilter(this);
}

void DesktopIntegration::start()
{
    if (tray || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    tray = std::make_unique<TrayIcon>(
        TrayIcon::Actions{showHide, window.UploadSwitch, window.Skip, window.ShutdownAfter, window.Exit});
    connect(tray.get(), &TrayIcon::clicked, this, &DesktopIntegration::toggleWindow);
    // The check mark follows the flag, which the worker clears after its offer.
    connect(tray->menu(), &QMenu::aboutToShow, this, [this] {
        if (window.ShutdownAfter)
            window.ShutdownAfter->setChecked(ShutdownAfter);
    });
    // Reports may have come before the tray existed: their state is applied now, and the tooltip
    // is set at once instead of waiting for the paced call.
    refresh();
    showToolTip();
}

bool DesktopIntegration::sending() const
{
    return UploadSwitch && QueueCount > 0;
}

// Only the first call after queueSent() resets anything; later ones in the same batch return at
// once, so the tally and the failure mark add up over its files.
void DesktopIntegration::openBatch()
{
    if (batchOpen)
        return;
    batchOpen = true;
    batch = SendingTally();
    failureInBatch = false;
}

void DesktopIntegration::fileStarting(const QString &path, int64_t)
{
    openBatch();
    if (!filesInTransfer.contains(path))
        filesInTransfer << path;
    refresh();
}

void DesktopIntegration::fileEnded(const QString &path, const QString &url, IUploadView::FileEnd end, int64_t size,
                                   const QString &reason)
{
    // An end may come with no start before it, and must still count in a fresh batch.
    openBatch();
    switch (end) {
    case IUploadView::FileEnd::Sent:
        batch.fileSent(url, size);
        break;
    case IUploadView::FileEnd::Failed:
        batch.fileFailed();
        failureInBatch = true;
    {
        // Why, as the row's tooltip says it, on a line of its own.
        QString body = Format(Tr("Soubor %s se nepodařilo odeslat."), {VisibleControls(path.section(QLatin1Char('/'), -1))});
        if (!reason.isEmpty())
            body += QLatin1Char('\n') + VisibleControls(reason);
        notify(int(DesktopNotifications::Kind::FileFailed), Tr("Chyba přenosu."), body, false, true);
        break;
    }
    // These ends change neither the tally nor the failure mark; the file only leaves the list
    // below.
    case IUploadView::FileEnd::Stopped:
    case IUploadView::FileEnd::SentAgain:
    case IUploadView::FileEnd::Skipped:
        break;
    }
    filesInTransfer.removeAll(path);
    refresh();
}

void DesktopIntegration::loginRefused()
{
    // Opened before the mark is set, as opening clears it; the first file to start then finds the
    // batch open and keeps the mark.
    openBatch();
    failureInBatch = true;
    notify(int(DesktopNotifications::Kind::LoginRefused), Tr("Nepodařilo se přihlásit."),
           Tr("Zadejte v dialogu Nastavení správné údaje."), false, true);
    refresh();
}

void DesktopIntegration::queueSent()
{
    if (batchOpen && !batch.isEmpty()) {
        // Copied out because the tally is reset below, while the notification's copy action may be
        // used much later.
        offeredAddresses = batch.addressText();
        notify(int(DesktopNotifications::Kind::QueueSent), Tr("Odesílání skončilo."), batch.summaryText(),
               !offeredAddresses.isEmpty(), batch.failedCount() > 0);
    }
    // The failure mark stays until the next stretch of sending begins.
    batchOpen = false;
    batch = SendingTally();
    refresh();
}

void DesktopIntegration::statusShown(const std::array<QString, 4> &texts, const QString &wait)
{
    if (texts == panels && wait == waitShown)
        return;
    // Stored even without a tray, so that start() can show them.
    panels = texts;
    waitShown = wait;
    if (tray)
        toolTipPace->request();
}

void DesktopIntegration::shareShown(double share)
{
    stretchShare = share;
    if (sending())
        launcher().show(stretchShare, QueueCount);
}

void DesktopIntegration::sendingSwitched()
{
    refresh();
}

void DesktopIntegration::refresh()
{
    const bool busy = sending();
    // A failure outranks sending: after one failed file the icon stays at Error while the rest of
    // the batch goes out.
    if (tray)
        tray->setState(failureInBatch ? TrayState::Error : busy ? TrayState::Sending : TrayState::Idle);
    // The launcher is told nothing until there is something to show. A file
    // starts or ends here: none of it is in transfer.
    if (busy && window.ShareBetweenFiles)
        stretchShare = window.ShareBetweenFiles();
    if (busy)
        launcher().show(stretchShare, QueueCount);
    else if (launcherEntry)
        launcherEntry->clear();
    if (tray)
        toolTipPace->request();
}

void DesktopIntegration::showToolTip()
{
    if (!tray)
        return;
    QStringList lines{QStringLiteral("Parcelo Uploader")};
    // A wait is what the sending is doing: it comes first.
    if (!filesInTransfer.isEmpty()) {
        QStringList names;
        // Only the last part of a path is named: "/a/b.jpg" gives "b.jpg".
        for (const QString &file : filesInTransfer)
            names << VisibleControls(file.section(QLatin1Char('/'), -1));
        lines << names.join(QStringLiteral(", ")) << waitShown << panels[2] << panels[1] << panels[3];
    }
    else if (!waitShown.isEmpty())
        lines << panels[0] << waitShown;
    else
        lines << panels[0] << Tr("Nic se neodesílá.");
    // With no wait, waitShown is empty and would leave a blank line in the tooltip.
    lines.removeAll(QString());
    // The answer's wait stands in panel 0 too.
    lines.removeDuplicates();
    tray->setToolTip(lines.join(QLatin1Char('\n')));
}

// The kind travels as an int because the header only declares DesktopNotifications, whose nested
// enum cannot be named there.
void DesktopIntegration::notify(int kind, const QString &summary, const QString &body, bool copyAction, bool failure)
{
    if (!Notifications)
        return;
    // Whoever looks at the program sees it there; the hint where the hidden
    // window went is given all the same.
    const auto which = DesktopNotifications::Kind(kind);
    if (which != DesktopNotifications::Kind::StillRunning && QApplication::activeWindow())
        return;
    notifications().show(which, DesktopNotifications::Notice{summary, body, copyAction, failure});
}

bool DesktopIntegration::closeHidesWindow() const
{
    return CloseToTray && tray;
}

void DesktopIntegration::hideToTray()
{
    if (mainWindow)
        mainWindow->hide();
    // The flag is set before notify() decides, so the one hint is used up even when notifications
    // are off.
    if (std::exchange(toldOfTray, true))
        return;
    notify(int(DesktopNotifications::Kind::StillRunning), Tr("Parcelo Uploader běží dál."),
           Tr("Okno je skryté v oznamovací oblasti. Program ukončíte příkazem Konec v její nabídce."), false, false);
}

void DesktopIntegration::toggleWindow()
{
    // Qt counts a minimized window as visible, so that is tested apart: such a window is raised,
    // not hidden.
    if (mainWindow && mainWindow->isVisible() && !mainWindow->isMinimized())
        mainWindow->hide();
    else
        Q_EMIT raiseRequested(QString());
}

void DesktopIntegration::copyAddresses()
{
    QGuiApplication::clipboard()->setText(offeredAddresses);
}

void DesktopIntegration::retranslate()
{
    // The same test as in toggleWindow(), so the text names what the action will do.
    const bool shown = mainWindow && mainWindow->isVisible() && !mainWindow->isMinimized();
    showHide->setText(shown ? Tr("Skrýt okno") : Tr("Zobrazit okno"));
    if (tray)
        toolTipPace->request();
}

bool DesktopIntegration::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mainWindow
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::WindowStateChange))
        retranslate();
    return QObject::eventFilter(watched, event);
}

DesktopNotifications &DesktopIntegration::notifications()
{
    // Made once, so the signals are connected once too.
    if (!notices) {
        notices = new DesktopNotifications(this);
        connect(notices, &DesktopNotifications::copyActionInvoked, this, &DesktopIntegration::copyAddresses);
        connect(notices, &DesktopNotifications::defaultActionInvoked, this, [this](const QString &token) {
            Q_EMIT raiseRequested(token);
        });
    }
    return *notices;
}

LauncherEntry &DesktopIntegration::launcher()
{
    if (!launcherEntry)
        launcherEntry = new LauncherEntry(this);
    return *launcherEntry;
}
