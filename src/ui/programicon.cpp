#include "ui/programicon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The same picture as packaging/icons/cz.parcelo.Uploader.svg, on a 128 grid.
QPixmap drawn(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 128.0, size / 128.0);
    QLinearGradient body(0, 8, 0, 120);
    body.setColorAt(0, QColor(0x26, 0x84, 0xdc));
    body.setColorAt(1, QColor(0x10, 0x52, 0xa0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(8, 8, 112, 112), 22, 22);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRoundedRect(QRectF(30, 78, 68, 26), 4, 4);
    QPainterPath arrow;
    arrow.moveTo(64, 18);
    arrow.lineTo(94, 50);
    arrow.lineTo(74, 50);
    arrow.lineTo(74, 72);
    arrow.lineTo(54, 72);
    arrow.lineTo(54, 50);
    arrow.lineTo(34, 50);
    arrow.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
    return pixmap;
}

} // namespace

QIcon ProgramIcon()
{
    QIcon fallback;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        fallback.addPixmap(drawn(size));
    return QIcon::fromTheme(QStringLiteral("cz.parcelo.Uploader"), fallback);
}
