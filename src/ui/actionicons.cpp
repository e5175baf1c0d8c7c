#include "ui/actionicons.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

const char *const ThemeNames[ActionIconCount] = {
    "list-add", "list-remove", "go-up", "go-down", "media-playback-start",
    "help-about", "preferences-system", "application-exit", "edit-copy", "edit-clear",
};

void disc(QPainter &p, QColor fill)
{
    p.setPen(QPen(fill.darker(140), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
}

void arrow(QPainter &p, bool up)
{
    QPolygonF shape{{8, 1.5}, {14.5, 8}, {10.5, 8}, {10.5, 14.5}, {5.5, 14.5}, {5.5, 8}, {1.5, 8}};
    if (!up)
        for (QPointF &point : shape)
            point.setY(16 - point.y());
    const QColor blue(42, 111, 201);
    p.setPen(QPen(blue.darker(140), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(blue);
    p.drawPolygon(shape);
}

void gear(QPainter &p)
{
    QPainterPath body;
    body.addEllipse(QPointF(8, 8), 5, 5);
    for (int tooth = 0; tooth < 8; ++tooth) {
        QPainterPath one;
        one.addRect(QRectF(-1.5, -7.5, 3, 3.5));
        QTransform turn;
        turn.translate(8, 8);
        turn.rotate(tooth * 45);
        body = body.united(turn.map(one));
    }
    QPainterPath hole;
    hole.addEllipse(QPointF(8, 8), 2.2, 2.2);
    const QColor grey(93, 109, 126);
    p.setPen(QPen(grey.darker(150), 0.8));
    p.setBrush(grey);
    p.drawPath(body.subtracted(hole));
}

void page(QPainter &p, QRectF box)
{
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(Qt::white);
    p.drawRect(box);
}

// Draws one picture on a 16 by 16 grid.
void draw(QPainter &p, ActionIcon role)
{
    switch (role) {
    case ActionIcon::Add:
        disc(p, QColor(58, 157, 35));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
        p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
        break;
    case ActionIcon::Remove:
        disc(p, QColor(200, 50, 40));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
        break;
    case ActionIcon::Up:
    case ActionIcon::Down:
        arrow(p, role == ActionIcon::Up);
        break;
    case ActionIcon::StartStop: {
        const QColor green(58, 157, 35);
        p.setPen(QPen(green.darker(140), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(green);
        p.drawPolygon(QPolygonF{{1.5, 2}, {9, 8}, {1.5, 14}});
        const QColor red(200, 50, 40);
        p.setPen(QPen(red.darker(140), 1));
        p.setBrush(red);
        p.drawRect(QRectF(9.5, 5, 5.5, 6));
        break;
    }
    case ActionIcon::About:
        disc(p, QColor(42, 111, 201));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 4.8), 1.3, 1.3);
        p.drawRect(QRectF(6.9, 7, 2.2, 5.5));
        break;
    case ActionIcon::Settings:
        gear(p);
        break;
    case ActionIcon::Exit: {
        p.setPen(QPen(QColor(110, 70, 30), 1));
        p.setBrush(QColor(196, 140, 80));
        p.drawRect(QRectF(1.5, 1.5, 8, 13));
        p.setBrush(QColor(110, 70, 30));
        p.drawEllipse(QPointF(7.5, 8.5), 0.8, 0.8);
        const QColor green(58, 157, 35);
        p.setPen(QPen(green, 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(7.5, 8), QPointF(12, 8));
        p.setPen(QPen(green.darker(130), 0.8));
        p.setBrush(green);
        p.drawPolygon(QPolygonF{{11, 4.5}, {15, 8}, {11, 11.5}});
        break;
    }
    case ActionIcon::CopyUrl:
        page(p, QRectF(1.5, 1.5, 8, 10));
        page(p, QRectF(6.5, 4.5, 8, 10));
        p.setPen(QPen(QColor(42, 111, 201), 1.2, Qt::SolidLine, Qt::FlatCap));
        for (qreal y : {7.5, 10.0, 12.5})
            p.drawLine(QPointF(8.5, y), QPointF(y > 12 ? 11 : 12.5, y));
        break;
    case ActionIcon::Clear: {
        p.setPen(QPen(QColor(120, 120, 120), 1, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
        p.save();
        p.translate(8.5, 7.5);
        p.rotate(-40);
        p.setPen(QPen(QColor(90, 60, 70), 0.8));
        p.setBrush(QColor(236, 150, 170));
        p.drawRect(QRectF(-6.5, -3, 7, 6));
        p.setBrush(QColor(110, 150, 220));
        p.drawRect(QRectF(0.5, -3, 6, 6));
        p.restore();
        break;
    }
    }
}

QPixmap picture(ActionIcon role, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    draw(painter, role);
    return pixmap;
}

} // namespace

namespace {

// Draws a picture only when a size of it is first asked for: the window
// starts without painting sixty pixmaps it may never show.
class DrawnIconEngine final : public QIconEngine
{
public:
    explicit DrawnIconEngine(ActionIcon r) : role(r) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        const quint64 key = quint64(side) << 8 | quint64(mode);
        if (const auto it = cache.constFind(key); it != cache.constEnd())
            return *it;
        QPixmap drawn = picture(role, side);
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            drawn = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
        }
        cache.insert(key, drawn);
        return drawn;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }

    QIconEngine *clone() const override { return new DrawnIconEngine(role); }
    QString key() const override { return QStringLiteral("parcelo-drawn"); }

private:
    const ActionIcon role;
    QHash<quint64, QPixmap> cache;
};

} // namespace

QIcon BundledIcon(ActionIcon role)
{
    return QIcon(new DrawnIconEngine(role));
}

QIcon IconFor(ActionIcon role)
{
    return QIcon::fromTheme(QString::fromLatin1(ThemeNames[int(role)]), BundledIcon(role));
}
