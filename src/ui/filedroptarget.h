// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QStringList>

class QMimeData;
class QWidget;

// User-interface thread only.

// Makes a widget accept local files dropped on it. The drop is accepted (as a
// copy) at once and the paths are announced afterwards, from the event loop,
// so whatever the paths lead to (a question, warnings) never holds up the
// program the drag came from. Anything but local files is refused.
class FileDropTarget : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileDropTarget)

public:
    explicit FileDropTarget(QWidget *target);

    // The local paths of a drag, in the order of the drag; empty when it
    // carries no local file.
    static QStringList LocalPaths(const QMimeData *data);

Q_SIGNALS:
    void filesDropped(const QStringList &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
