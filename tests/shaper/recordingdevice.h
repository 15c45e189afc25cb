/*
 * Catches what a QPainter draws as a list of fills, in drawing order. A test opens a painter on
 * RecordingDevice, which hands out its own RecordingEngine, and afterwards reads the engine's
 * fills. The painter reports brush changes apart from the shapes, so the engine remembers the
 * latest brush and stores a copy with each path.
 */
#pragma once
// A paint device that keeps every filled path with the brush it was filled with,
// so painter tests can look at geometry and colour instead of pixels.
#include <QBrush>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>

struct RecordedFill {
    QPainterPath path;
    QBrush brush;
};

class RecordingEngine : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating missing ones, which would break shapes
    // up before they arrive.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyBrush)
            brush = state.brush();
        // Transforms are counted but not applied, so recorded coordinates stay as the painter
        // passed them.
        if (state.state() & QPaintEngine::DirtyTransform)
            transformChanges++;
    }
    void drawPath(const QPainterPath& path) override { fills.append(RecordedFill{path, brush}); }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        // Polygons become paths too, so tests read one kind of record. The fill mode is not kept.
        QPainterPath p;
        p.addPolygon(QPolygonF(QVector<QPointF>(points, points + count)));
        fills.append(RecordedFill{p, brush});
    }
    Type type() const override { return QPaintEngine::User; }

    QList<RecordedFill> fills;
    QBrush brush;
    int transformChanges = 0;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 1000;
        case PdmWidthMM:
        case PdmHeightMM:
            // 1000 pixels at 96 dpi are 264.6 mm, cut to a whole number.
            return 264;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects this ratio as a fixed-point integer, hence the factor.
            return 1 * QPaintDevice::devicePixelRatioFScale();
        default:
            return 0;
        }
    }
    // Mutable because paintEngine() is const but must return a pointer through which the painter
    // changes the engine.
    mutable RecordingEngine engine;
};
