// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/filedroptarget.h"

#include "core/filepath.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

FileDropTarget::FileDropTarget(QWidget *target) : QObject(target)
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

QStringList FileDropTarget::LocalPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        // A file: address of another host names no file here.
        const QString host = url.host();
        // Its bytes as the address gives them: a name that is not UTF-8
        // comes percent-encoded and would lose them on the way through text.
        if (url.isLocalFile() && (host.isEmpty() || host == QLatin1String("localhost")))
            paths.append(PathFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
    }
    return paths;
}

bool FileDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);

    auto *drop = static_cast<QDropEvent *>(event);
    const QStringList paths = LocalPaths(drop->mimeData());
    // Always a copy: a source that took the drop for a move would delete
    // its files.
    if (paths.isEmpty() || !(drop->possibleActions() & Qt::CopyAction)) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop)
        QTimer::singleShot(0, this, [this, paths] { Q_EMIT filesDropped(paths); });
    return true;
}
