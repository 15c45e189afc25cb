#pragma once
// Outlines as the glyph-set files hold them: contours of polyline (1) and cubic (3)
// segments, y pointing down, in design units of 1000 to the em.
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QVector>

namespace shaperdata {

struct Segment {
    int type = 1;
    QVector<QPointF> points;
};

struct Contour {
    QPointF start;
    QVector<Segment> segments;
};

struct Outline {
    QVector<Contour> contours;

    bool isEmpty() const { return contours.isEmpty(); }
    QPainterPath toPath(Qt::FillRule rule = Qt::OddEvenFill) const;
    QRectF bounds() const;
    // Every point p becomes (p.x * sx + dx, p.y * sy + dy).
    Outline transformed(double sx, double sy, double dx, double dy) const;
    void append(const Outline& other) { contours += other.contours; }

    // Lines and curves of a path; a closing line back to the start is dropped.
    static Outline fromPath(const QPainterPath& path);
};

// The painter fills odd-even: contours that overlap (composites, joined letters)
// would cut holes. Returns the outline unchanged when its odd-even and winding
// regions agree, else the union of its contours as polygons.
Outline overlapFree(const Outline& outline, bool* merged = nullptr);

} // namespace shaperdata
