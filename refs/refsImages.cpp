/*
 * Draws the directory toolbar pictures in code as 16-by-16 pixmaps on a transparent background.
 * drawAll paints new, delete and save in that order from one Palette, so the same index means the
 * same picture in either list. NormalImages and DisableImages differ only in colours. ToolIcon
 * joins the images at one index into a QIcon.
 */
#include "refs/refsImages.h"

#include <QPainter>
#include <QPainterPath>

namespace refs {

namespace {

constexpr int kSize = 16;

// Field order must match the brace lists in NormalImages and DisableImages.
struct Palette {
    QColor paper, outline, accent, accentDark, metal, danger, dangerDark;
};

QPixmap drawNew(const Palette& p)
{
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    // A sheet with a folded corner...
    QPainterPath sheet;
    // Half-pixel coordinates put the 1-pixel outline on pixel centres, so antialiasing keeps it
    // sharp.
    sheet.moveTo(2.5, 1.5);
    sheet.lineTo(9.5, 1.5);
    sheet.lineTo(12.5, 4.5);
    sheet.lineTo(12.5, 14.5);
    sheet.lineTo(2.5, 14.5);
    sheet.closeSubpath();
    g.setPen(QPen(p.outline, 1));
    g.setBrush(p.paper);
    g.drawPath(sheet);
    g.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
    g.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
    // ...and a plus.
    g.setPen(QPen(p.accentDark, 1));
    g.setBrush(p.accent);
    g.drawRect(QRectF(10.5, 8.5, 2, 7));
    g.drawRect(QRectF(8, 11, 7, 2));
    g.setPen(Qt::NoPen);
    // Refills the vertical bar without a pen, so the horizontal bar's outline does not cross the
    // plus.
    g.drawRect(QRectF(11, 9, 1, 6));
    return pm;
}

QPixmap drawDelete(const Palette& p)
{
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    // A 4-pixel dark cross under a 2-pixel bright one gives the X a dark rim.
    g.setPen(QPen(p.dangerDark, 4, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(4, 4), QPointF(12, 12));
    g.drawLine(QPointF(12, 4), QPointF(4, 12));
    g.setPen(QPen(p.danger, 2, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(4, 4), QPointF(12, 12));
    g.drawLine(QPointF(12, 4), QPointF(4, 12));
    return pm;
}

QPixmap drawSave(const Palette& p)
{
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    // No antialiasing here, so integer rectangles land exactly on pixels.
    QPainter g(&pm);
    // A diskette: body, label, shutter.
    g.setPen(QPen(p.outline, 1));
    g.setBrush(QColor(p.metal).darker(150));
    g.drawRect(1, 1, 13, 13);
    g.setBrush(p.paper);
    g.drawRect(3, 1, 9, 6);
    g.setBrush(p.metal);
    g.drawRect(4, 10, 7, 4);
    g.fillRect(5, 11, 2, 2, p.outline);
    return pm;
}

QList<QPixmap> drawAll(const Palette& p)
{
    return {drawNew(p), drawDelete(p), drawSave(p)};
}

} // namespace

QList<QPixmap> NormalImages()
{
    return drawAll({QColor(255, 255, 255), QColor(64, 64, 64), QColor(60, 170, 60),
                    QColor(20, 100, 20), QColor(140, 150, 190), QColor(230, 50, 40),
                    QColor(140, 20, 20)});
}

QList<QPixmap> DisableImages()
{
    return drawAll({QColor(235, 235, 235), QColor(160, 160, 160), QColor(200, 200, 200),
                    QColor(150, 150, 150), QColor(200, 200, 200), QColor(200, 200, 200),
                    QColor(150, 150, 150)});
}

QIcon ToolIcon(const QList<QPixmap>& normal, const QList<QPixmap>& disabled, int index)
{
    QIcon icon;
    // An index outside a list adds nothing for that mode; outside both, the icon is empty.
    if (index >= 0 && index < normal.size())
        icon.addPixmap(normal.at(index), QIcon::Normal);
    if (index >= 0 && index < disabled.size())
        icon.addPixmap(disabled.at(index), QIcon::Disabled);
    return icon;
}

} // namespace refs
