#include "send/sendImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace postpad {

namespace {

QIcon draw(const std::function<void(QPainter&)>& paint)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    paint(p);
    p.end();
    return QIcon(pm);
}

void building(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(QPen(c.darker(160), 1));
    p.setBrush(c);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 210));
    for (qreal y = r.top() + 2; y < r.bottom() - 2; y += 3)
        for (qreal x = r.left() + 1.5; x < r.right() - 1; x += 3)
            p.drawRect(QRectF(x, y, 1.5, 1.5));
}

} // namespace

QList<QIcon> TreeImages()
{
    return {
        draw([](QPainter& p) {
            building(p, QRectF(1.5, 5.5, 6, 9), QColor(70, 110, 170));
            building(p, QRectF(8.5, 1.5, 6, 13), QColor(40, 80, 150));
        }),
        draw([](QPainter& p) { building(p, QRectF(3.5, 3.5, 9, 11), QColor(160, 60, 60)); }),
        draw([](QPainter& p) {
            p.setPen(QPen(QColor(60, 60, 60), 1));
            p.setBrush(QColor(230, 230, 240));
            p.drawRect(QRectF(1.5, 2.5, 13, 8));
            p.setBrush(QColor(120, 60, 140));
            for (int i = 0; i < 3; ++i)
                p.drawRect(QRectF(2.5 + i * 4.5, 12.5, 3, 2));
        }),
        draw([](QPainter& p) {
            p.setPen(QPen(QColor(90, 90, 90), 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(2.5, 3.5, 11, 11));
            p.setBrush(QColor(200, 40, 40));
            p.drawRect(QRectF(2.5, 3.5, 11, 3));
            p.setPen(QPen(QColor(60, 60, 60), 1));
            p.drawLine(QPointF(5, 9.5), QPointF(11, 9.5));
            p.drawLine(QPointF(5, 12), QPointF(11, 12));
        }),
    };
}

QList<QIcon> ActionImages()
{
    return {
        draw([](QPainter& p) { // send: an envelope with an arrow
            p.setPen(QPen(QColor(60, 60, 120), 1));
            p.setBrush(QColor(250, 240, 200));
            p.drawRect(QRectF(1.5, 4.5, 11, 8));
            p.drawLine(QPointF(1.5, 4.5), QPointF(7, 9));
            p.drawLine(QPointF(12.5, 4.5), QPointF(7, 9));
            p.setPen(QPen(QColor(0, 130, 0), 2));
            p.drawLine(QPointF(9, 13), QPointF(15, 13));
            p.drawLine(QPointF(12.5, 10.5), QPointF(15, 13));
        }),
        draw([](QPainter& p) { // delete: a red cross
            p.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
            p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        }),
        draw([](QPainter& p) { // unload: a disk with a down arrow
            p.setPen(QPen(QColor(40, 40, 100), 1));
            p.setBrush(QColor(90, 120, 200));
            p.drawRect(QRectF(1.5, 6.5, 13, 8));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 9.5, 7, 5));
            p.setPen(QPen(QColor(0, 120, 0), 2));
            p.drawLine(QPointF(8, 0.5), QPointF(8, 6));
            p.drawLine(QPointF(5.5, 3.5), QPointF(8, 6));
            p.drawLine(QPointF(10.5, 3.5), QPointF(8, 6));
        }),
        draw([](QPainter& p) { // form a document: a sheet with lines
            p.setPen(QPen(QColor(80, 80, 80), 1));
            p.setBrush(Qt::white);
            QPainterPath sheet;
            sheet.moveTo(3.5, 1.5);
            sheet.lineTo(10, 1.5);
            sheet.lineTo(13.5, 5);
            sheet.lineTo(13.5, 14.5);
            sheet.lineTo(3.5, 14.5);
            sheet.closeSubpath();
            p.drawPath(sheet);
            p.setPen(QPen(QColor(0, 90, 170), 1));
            for (qreal y = 6.5; y < 14; y += 2.5)
                p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
        }),
        draw([](QPainter& p) { // tick all: a check mark
            p.setPen(QPen(QColor(0, 140, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            tick.moveTo(2.5, 8.5);
            tick.lineTo(6.5, 12.5);
            tick.lineTo(13.5, 3.5);
            p.drawPath(tick);
        }),
    };
}

} // namespace postpad
