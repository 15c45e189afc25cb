/*
 * Converts outlines to and from Qt painter paths, and uses Qt's path operations to measure them
 * and to unite contours that overlap. The overlap test builds the path under both fill rules and
 * compares the regions. Only when they differ does the result come back through fromPath and have
 * its dense polygons thinned. Contours are held without their closing point, so code that needs
 * the full ring puts the start back itself.
 */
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
                // A cubic needs exactly two controls and an end point; a segment of any other
                // shape is passed over.
                path.cubicTo(s.points[0], s.points[1], s.points[2]);
            }
        }
        path.closeSubpath();
    }
    return path;
}

QRectF Outline::bounds() const
{
    // boundingRect follows the curves themselves, so control points lying outside the ink do not
    // enlarge the box.
    return toPath().boundingRect();
}

Outline Outline::transformed(double sx, double sy, double dx, double dy) const
{
    Outline out = *this;
    // The scale is applied before the shift: with sx -1 and dx 500, x 120 becomes 380. A contour's
    // start is stored apart from its segments and has to be mapped as well.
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
            // Qt stores a cubic as three elements, the first control followed by two data
            // elements, so the index skips two more after reading them.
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
        // A contour with no segments left, such as a lone move, is dropped.
        if (!c.segments.isEmpty())
            kept.append(c);
    }
    out.contours = kept;
    return out;
}

// Shoelace formula: the square (0,0), (10,0), (10,10), (0,10) sums to 200 and gives 100. The
// absolute value makes the direction irrelevant, and a repeated closing point adds nothing.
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

// Drops polyline points that lie within tolerance of the line through their
// neighbours (Ramer-Douglas-Peucker); the union's flattened curves are dense.
static void thin(const QVector<QPointF>& in, int first, int last, double tolerance, QVector<bool>& keep)
{
    // With no point between the ends there is nothing to decide. The function only marks inner
    // points, so the caller must mark both ends itself.
    if (last <= first + 1)
        return;
    const QPointF a = in[first], b = in[last];
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    double worst = -1;
    int at = -1;
    for (int i = first + 1; i < last; ++i) {
        const QPointF p = in[i] - a;
        // The cross product over the length is the distance from the line: for (4,0.1) against
        // (0,0) to (10,0) it is 1/10 = 0.1. On a closed ring the two ends coincide and the length
        // is 0, so the distance from that point is used instead.
        const double dist = length > 0 ? std::fabs(d.x() * p.y() - d.y() * p.x()) / length : std::hypot(p.x(), p.y());
        if (dist > worst) {
            worst = dist;
            at = i;
        }
    }
    if (worst <= tolerance)
        return;
    keep[at] = true;
    thin(in, first, at, tolerance, keep);
    thin(in, at, last, tolerance, keep);
}

static void thinPolylines(Outline& outline, double tolerance)
{
    for (Contour& c : outline.contours) {
        // Only contours made of a single polyline are thinned; one that contains a curve stays as
        // it is.
        if (c.segments.size() != 1 || c.segments[0].type != 1)
            continue;
        QVector<QPointF> pts = {c.start};
        pts += c.segments[0].points;
        pts.append(c.start); // closed: the last point runs back to the start
        QVector<bool> keep(pts.size(), false);
        keep.first() = keep.last() = true;
        thin(pts, 0, pts.size() - 1, tolerance, keep);
        QVector<QPointF> kept;
        for (int i = 1; i < pts.size() - 1; ++i)
            if (keep[i])
                kept.append(pts[i]);
        // With the start, two kept points make a triangle. Fewer would leave no area, so the
        // contour then keeps all its points.
        if (kept.size() >= 2)
            c.segments[0].points = kept;
    }
}

Outline overlapFree(const Outline& outline, bool* merged)
{
    if (merged)
        *merged = false;
    if (outline.contours.size() < 2)
        return outline;
    // An area covered twice by contours running the same way is filled under winding but empty
    // under odd-even, so the subtraction below leaves just such areas. A counter running the other
    // way is a hole under both and does not count.
    const QPainterPath winding = outline.toPath(Qt::WindingFill).simplified();
    const QPainterPath oddEven = outline.toPath(Qt::OddEvenFill).simplified();
    double diff = 0;
    for (const QPolygonF& poly : winding.subtracted(oddEven).toSubpathPolygons())
        diff += polygonArea(poly);
    // Differences below one square design unit count as agreement, and the original curves are
    // kept.
    if (diff < 1.0)
        return outline;
    if (merged)
        *merged = true;
    Outline united = Outline::fromPath(winding);
    thinPolylines(united, 0.2);
    return united;
}

} // namespace shaperdata
