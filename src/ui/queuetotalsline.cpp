// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/queuetotalsline.h"

#include "core/queuemodel.h"
#include "ui/repainthold.h"
#include "upload/transferstatus.h"

#include <QSizePolicy>

QueueTotalsLine::QueueTotalsLine(QueueModel &model, QWidget *parent) : QLabel(parent), queue(model)
{
    setObjectName(QStringLiteral("QueueTotals"));
    setTextFormat(Qt::PlainText);
    // A narrow window cuts the line off rather than growing for it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setContentsMargins(4, 2, 4, 2);
    connect(&queue, &QueueModel::totalsChanged, this, [this] { refresh(); });
    connect(&queue, &QueueModel::sendingChanged, this, [this](bool on) {
        if (!on) {
            // A later start measures its own speed.
            speed.reset();
            sent = 0;
        }
        refresh();
    });
    refresh();
}

void QueueTotalsLine::showTransfer(uint64_t sentOfFirst, std::optional<double> bytesPerSecond, RepaintHold *hold)
{
    sent = sentOfFirst;
    if (bytesPerSecond && queue.sending())
        speed = bytesPerSecond;
    refresh(hold);
}

void QueueTotalsLine::refresh(RepaintHold *hold)
{
    std::optional<int64_t> remaining;
    if (queue.sending() && speed)
        remaining = QueueRemainingMs(queue.totalBytes(), sent, *speed);
    const QString text = QueueTotalsText(queue.count(), queue.totalBytes(), remaining);
    // Most drawings of a slow transfer leave the line as it was: holding it
    // then would paint it again, whole, for nothing.
    if (text == this->text())
        return;
    if (hold)
        hold->changing(this);
    setText(text);
}
