/*
 * Draws the 16 by 16 arrow from a vector path and registers the compiled-in icon images with Qt.
 */
#include "searchui/arrowicons.h"

#include <QPainter>
#include <QPainterPath>

void initArrowIcons()
{
    Q_INIT_RESOURCE(searchui_icons);
}

QImage drawArrowIcon(bool up)
{
    const int size = 16;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn pointing up; the down arrow is its mirror image.
    if (!up) {
        // Together these two map y to 16 - y, so the tip at 1.5 lands at 14.5.
        p.translate(0, size);
        p.scale(1, -1);
    }
    QPainterPath arrow;
    arrow.moveTo(8, 1.5);
    arrow.lineTo(14.5, 8.5);
    arrow.lineTo(10.5, 8.5);
    arrow.lineTo(10.5, 14.5);
    arrow.lineTo(5.5, 14.5);
    arrow.lineTo(5.5, 8.5);
    arrow.lineTo(1.5, 8.5);
    arrow.closeSubpath();
    // Set in the same coordinates as the path, so the light end stays at the tip in both
    // directions.
    QLinearGradient fill(0, 1, 0, 15);
    fill.setColorAt(0, QColor(0x5b, 0x8f, 0xd9));
    fill.setColorAt(1, QColor(0x1d, 0x4f, 0x9c));
    p.setBrush(fill);
    p.setPen(QPen(QColor(0x13, 0x36, 0x6e), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(arrow);
    p.end();
    return image;
}
