#include "tools/shaperdata/outline.h"

#include <QPolygonF>
#include <cmath>

namespace shaperdata {

QPainterPath Outline::toPath(Qt::FillRule rule) const
{
    QPainterPath path;
    path.setFillRule(rule);
    for (const Contour& c : contours) {
        path.moveTo(c.start);
        for (const Segment& s : c.segments) {
            if (s.type == 1) {
                for (const QPointF& p : s.points)
                    path.lineTo(p);
            } else if (s.type == 3 && s.points.size() == 3) {
                path.cubicTo(s.points[0], s.points[1], s.points[2]);
            }
        }
        path.closeSubpath();
    }
    return path;
}

QRectF Outline::bounds() const
{
    return toPath().boundingRect();
}

Outline Outline::transformed(double sx, double sy, double dx, double dy) const
{
    Outline out = *this;
    auto map = [&](QPointF& p) { p = QPointF(p.x() * sx + dx, p.y() * sy + dy); };
    for (Contour& c : out.contours) {
        map(c.start);
        for (Segment& s : c.segments)
            for (QPointF& p : s.points)
                map(p);
    }
    return out;
}

Outline Outline::fromPath(const QPainterPath& path)
{
    Outline out;
    Contour* current = nullptr;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            out.contours.append(Contour());
            current = &out.contours.last();
            current->start = QPointF(e.x, e.y);
        } else if (!current) {
            continue;
        } else if (e.isLineTo()) {
            if (current->segments.isEmpty() || current->segments.last().type != 1)
                current->segments.append(Segment{1, {}});
            current->segments.last().points.append(QPointF(e.x, e.y));
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            current->segments.append(Segment{3, {QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(end.x, end.y)}});
            i += 2;
        }
    }
    // closeSubpath adds a line back to the start; the reader closes by itself.
    QVector<Contour> kept;
    for (Contour& c : out.contours) {
        if (!c.segments.isEmpty() && c.segments.last().type == 1) {
            QVector<QPointF>& pts = c.segments.last().points;
            if (!pts.isEmpty() && pts.last() == c.start)
                pts.removeLast();
            if (pts.isEmpty())
                c.segments.removeLast();
        }
        if (!c.segments.isEmpty())
            kept.append(c);
    }
    out.contours = kept;
    return out;
}

static double polygonArea(const QPolygonF& poly)
{
    double a = 0;
    for (int i = 0; i < poly.size(); ++i) {
        const QPointF& p = poly[i];
        const QPointF& q = poly[(i + 1) % poly.size()];
        a += p.x() * q.y() - q.x() * p.y();
    }
    return std::fabs(a) / 2;
}

Outline overlapFree(const Outline& outline, bool* merged)
{
    if (merged)
        *merged = false;
    if (outline.contours.size() < 2)
        return outline;
    const QPainterPath winding = outline.toPath(Qt::WindingFill).simplified();
    const QPainterPath oddEven = outline.toPath(Qt::OddEvenFill).simplified();
    double diff = 0;
    for (const QPolygonF& poly : winding.subtracted(oddEven).toSubpathPolygons())
        diff += polygonArea(poly);
    if (diff < 1.0)
        return outline;
    if (merged)
        *merged = true;
    return Outline::fromPath(winding);
}

} // namespace shaperdata
