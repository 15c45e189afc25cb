#include "shaper/glyphs/glyphcommands.h"

#include "shaper/glyphs/glyphset.h"

#include <QBrush>
#include <QColor>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QVector>

#include <cmath>

int GlyphCommand::recordSize(int code)
{
    static const int sizes[] = {1, 5, 1, 8, 2, 1, 3, 3, 7, 11, 1, 1, 9, 1, 5};
    return code >= 0 && code <= 14 ? sizes[code] : 1;
}

namespace {

struct Cmyk {
    float c, m, y, k;
};

int codeAt(const Array<float>& s, int i)
{
    return int(std::trunc(s[i]));
}

void fill(QPainter* painter, const QPainterPath& path, const Cmyk& colour)
{
    painter->fillPath(path, QBrush(QColor::fromCmykF(colour.c, colour.m, colour.y, colour.k, 1.0), Qt::SolidPattern));
}

// Origin plus operand in double precision, rounded to float on the way to the path.
float at(double origin, float operand)
{
    return float(origin + double(operand));
}

// Glyphs of one colour, drawn as one glyph run per font and size, with the
// paths of that colour filled once beside them. One opaque ink gives the same
// picture in any order, so the runs stay open across sizes (a word's letters
// and its marks) and across words; a new colour draws what is open first.
class FontGlyphs {
public:
    explicit FontGlyphs(QPainter* painter) : painter(painter) {}
    ~FontGlyphs()
    {
        flush();
        if (penChanged)
            painter->setPen(savedPen);
    }

    // False when the glyph is not the font's to draw (the caller fills its outline).
    bool add(const Ref<GlyphSet>& set, int glyph, float scaleX, float scaleY, float x, float y, const Cmyk& colour)
    {
        // The font draws glyphs upright at one size; anything else keeps its outline.
        if (scaleX != scaleY || !(scaleX > 0))
            return false;
        const int id = set->setId();
        auto it = fonts.find(id);
        if (it == fonts.end())
            it = fonts.insert(id, set->printFont());
        quint32 index = 0;
        if (!it.value().isValid() || !it.value().index(glyph, &index))
            return false;
        const QColor c = QColor::fromCmykF(colour.c, colour.m, colour.y, colour.k, 1.0);
        if (isOpen() && c != runColour)
            flush();
        Run* run = nullptr;
        for (Run& r : runs) {
            if (r.set == id && r.size == scaleX) {
                run = &r;
                break;
            }
        }
        if (!run) {
            // A run in a font that did not take the size would draw nothing at all.
            const QRawFont sized = it.value().atSize(scaleX);
            if (!sized.isValid())
                return false;
            runs.append(Run{id, scaleX, sized, {}, {}});
            run = &runs.last();
        }
        runColour = c;
        run->indexes.append(index);
        run->positions.append(QPointF(x, double(y) + GlyphFont::lift(scaleX)));
        return true;
    }

    // A path in the colour of the open runs (a kashida between two of their
    // glyphs) is filled when they are drawn: the same opaque ink, and the runs
    // are not cut into a text object per word piece.
    bool fillWithRun(const QPainterPath& path, const Cmyk& colour)
    {
        if (!isOpen() || !sameColour(colour))
            return false;
        // The stream closes a path and then ends it: one fill is enough.
        if (pendingPaths.isEmpty() || !(pendingPaths.last() == path))
            pendingPaths.append(path);
        return true;
    }

    bool sameColour(const Cmyk& colour) const
    {
        return QColor::fromCmykF(colour.c, colour.m, colour.y, colour.k, 1.0) == runColour;
    }

    void flush()
    {
        if (!isOpen())
            return;
        if (!penChanged) {
            savedPen = painter->pen();
            penChanged = true;
        }
        painter->setPen(QPen(runColour));
        for (const Run& r : qAsConst(runs)) {
            QGlyphRun run;
            run.setRawFont(r.font);
            run.setGlyphIndexes(r.indexes);
            run.setPositions(r.positions);
            painter->drawGlyphRun(QPointF(0, 0), run);
        }
        runs.clear();
        if (!pendingPaths.isEmpty()) {
            QPainterPath all;
            all.setFillRule(Qt::WindingFill);
            for (const QPainterPath& path : qAsConst(pendingPaths))
                all.addPath(path);
            painter->fillPath(all, QBrush(runColour, Qt::SolidPattern));
            pendingPaths.clear();
        }
    }

private:
    struct Run {
        int set;
        float size;
        QRawFont font;
        QVector<quint32> indexes;
        QVector<QPointF> positions;
    };
    bool isOpen() const { return !runs.isEmpty(); }

    QPainter* painter;
    QHash<int, GlyphFont> fonts;
    QVector<Run> runs;
    QVector<QPainterPath> pendingPaths;
    QColor runColour;
    QPen savedPen;
    bool penChanged = false;
};

} // namespace

class GlyphRunBatch::Runs : public FontGlyphs {
public:
    using FontGlyphs::FontGlyphs;
    QPainter* target;
};

GlyphRunBatch::GlyphRunBatch(QPainter* painter) : runs(new Runs(painter))
{
    runs->target = painter;
}

GlyphRunBatch::~GlyphRunBatch() = default;

QPainter* GlyphRunBatch::painter() const
{
    return runs->target;
}

void renderGlyphCommands(QPainter* painter, const Array<float>& s, const Ref<GlyphSetRegistry>& glyphSets, float x0,
                         float y0, GlyphOutput output)
{
    renderGlyphCommands(painter, s, glyphSets, x0, y0, output, nullptr);
}

void renderGlyphCommands(QPainter* painter, const Array<float>& s, const Ref<GlyphSetRegistry>& glyphSets, float x0,
                         float y0, GlyphOutput output, GlyphRunBatch* batch)
{
    using namespace GlyphCommand;
    const bool fontsWanted = output == GlyphOutput::FontOnPdf && painter->paintEngine() &&
                             painter->paintEngine()->type() == QPaintEngine::Pdf;
    FontGlyphs own(painter);
    FontGlyphs& fontGlyphs = batch && batch->painter() == painter ? *batch->runs : own;
    QVector<Cmyk> colours;
    colours.append(Cmyk{0, 0, 0, 1});
    double ox = x0, oy = y0;
    QPainterPath path;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const int code = codeAt(s, i);
        // A record cut off by the end of the stream stops the program here.
        (void)s[i + recordSize(code) - 1];
        switch (code) {
        case PushColor:
            colours.append(Cmyk{s[i + 1], s[i + 2], s[i + 3], s[i + 4]});
            break;
        case PopColor:
            // The initial black stays: an unbalanced pop keeps painting in black.
            if (colours.size() > 1)
                colours.removeLast();
            break;
        case PutGlyph: {
            const int font = int(std::trunc(s[i + 1]));
            const int glyph = int(std::trunc(s[i + 2]));
            const float sx = s[i + 3], sy = s[i + 4];
            const float x = at(ox, s[i + 5]), y = at(oy, s[i + 6]);
            const Ref<GlyphSet> set = glyphSets.isNull() ? Ref<GlyphSet>() : glyphSets->glyphSet(font);
            if (!set.isNull()) {
                if (fontsWanted && fontGlyphs.add(set, glyph, sx, sy, x, y, colours.last()))
                    break;
                QPainterPath glyphPath;
                set->appendGlyph(glyphPath, glyph, x, y, sx, sy);
                if (!glyphPath.isEmpty()) {
                    fontGlyphs.flush(); // painted in stream order
                    fill(painter, glyphPath, colours.last());
                }
            }
            break;
        }
        case BeginPath:
            path = QPainterPath();
            break;
        case EndPath:
        case ClosePath:
            path.closeSubpath();
            if (fontGlyphs.fillWithRun(path, colours.last()))
                break;
            fontGlyphs.flush();
            fill(painter, path, colours.last());
            break;
        case MoveTo:
            path.moveTo(ox + double(s[i + 1]), oy + double(s[i + 2]));
            break;
        case LineTo:
            path.lineTo(at(ox, s[i + 1]), at(oy, s[i + 2]));
            break;
        case CurveTo:
            path.cubicTo(at(ox, s[i + 1]), at(oy, s[i + 2]), at(ox, s[i + 3]), at(oy, s[i + 4]), at(ox, s[i + 5]),
                         at(oy, s[i + 6]));
            break;
        case StartSection:
            ox = double(x0) + double(s[i + 1]);
            oy = double(y0) + double(s[i + 2]);
            colours.append(Cmyk{s[i + 3], s[i + 4], s[i + 5], s[i + 6]});
            path.moveTo(ox, oy);
            break;
        case CloseSubpath:
            path.closeSubpath();
            break;
        case PutEllipse: {
            const float x1 = at(ox, s[i + 1]), y1 = at(oy, s[i + 2]);
            const float x2 = at(ox, s[i + 3]), y2 = at(oy, s[i + 4]);
            path.addEllipse(QRectF(x1, y1, x2 - x1, y2 - y1));
            break;
        }
        default:
            break;
        }
        i += recordSize(code);
    }
}

QVector<GlyphInk> glyphCommandInk(const Array<float>& s, const Ref<GlyphSetRegistry>& glyphSets, float x0, float y0)
{
    using namespace GlyphCommand;
    QVector<GlyphInk> items;
    double ox = x0, oy = y0;
    QPainterPath path;
    auto addPath = [&] {
        if (!path.isEmpty() && !path.boundingRect().isEmpty())
            items.append(GlyphInk{0, 0, 0, path.boundingRect()});
    };
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const int code = codeAt(s, i);
        (void)s[i + recordSize(code) - 1];
        switch (code) {
        case PutGlyph: {
            const int font = int(std::trunc(s[i + 1]));
            const int glyph = int(std::trunc(s[i + 2]));
            const Ref<GlyphSet> set = glyphSets.isNull() ? Ref<GlyphSet>() : glyphSets->glyphSet(font);
            if (!set.isNull()) {
                QPainterPath glyphPath;
                set->appendGlyph(glyphPath, glyph, at(ox, s[i + 5]), at(oy, s[i + 6]), s[i + 3], s[i + 4]);
                if (!glyphPath.isEmpty())
                    items.append(GlyphInk{font, glyph, int(std::trunc(s[i + 7])), glyphPath.boundingRect()});
            }
            break;
        }
        case BeginPath:
            path = QPainterPath();
            break;
        case EndPath:
        case ClosePath:
            path.closeSubpath();
            addPath();
            break;
        case MoveTo:
            path.moveTo(ox + double(s[i + 1]), oy + double(s[i + 2]));
            break;
        case LineTo:
            path.lineTo(at(ox, s[i + 1]), at(oy, s[i + 2]));
            break;
        case CurveTo:
            path.cubicTo(at(ox, s[i + 1]), at(oy, s[i + 2]), at(ox, s[i + 3]), at(oy, s[i + 4]), at(ox, s[i + 5]),
                         at(oy, s[i + 6]));
            break;
        case StartSection:
            ox = double(x0) + double(s[i + 1]);
            oy = double(y0) + double(s[i + 2]);
            path.moveTo(ox, oy);
            break;
        case CloseSubpath:
            path.closeSubpath();
            break;
        case PutEllipse: {
            const float x1 = at(ox, s[i + 1]), y1 = at(oy, s[i + 2]);
            const float x2 = at(ox, s[i + 3]), y2 = at(oy, s[i + 4]);
            path.addEllipse(QRectF(x1, y1, x2 - x1, y2 - y1));
            break;
        }
        default:
            break;
        }
        i += recordSize(code);
    }
    return items;
}

QRectF glyphCommandInkBounds(const Array<float>& commands, const Ref<GlyphSetRegistry>& glyphSets, float x0, float y0)
{
    QRectF all;
    for (const GlyphInk& g : glyphCommandInk(commands, glyphSets, x0, y0))
        all = all.united(g.ink);
    return all;
}

QStringList describeGlyphCommands(const Array<float>& s, float x0, float y0)
{
    using namespace GlyphCommand;
    auto g = [](double v) { return QStringLiteral("%1").arg(v, 0, 'g', -1); };
    auto fmt = [&](const char* pattern) { return QString::fromLatin1(pattern); };
    QStringList lines;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const int code = codeAt(s, i);
        // A record cut off at the end is not described (and not read past the end).
        if (i + recordSize(code) > n)
            break;
        switch (code) {
        case PushColor:
            lines << fmt("PushColor(C:%1, M:%2, Y:%3, K:%4)").arg(g(s[i + 1]), g(s[i + 2]), g(s[i + 3]), g(s[i + 4]));
            break;
        case PopColor:
            lines << fmt("PopColor");
            break;
        case PutGlyph:
            lines << fmt("PutGlyph(font:%1, glyph:%2, scaleX:%3, scaleY:%4, x:%5, y:%6, info:%7")
                         .arg(g(s[i + 1]), g(s[i + 2]), g(s[i + 3]), g(s[i + 4]), g(s[i + 5]), g(s[i + 6]), g(s[i + 7]));
            break;
        case BeginPath:
            lines << fmt("BeginPath");
            break;
        case EndPath:
            lines << fmt("EndPath");
            break;
        case MoveTo:
            lines << fmt("MoveTo(x: %1, y:%2)").arg(g(double(s[i + 1]) + x0), g(double(s[i + 2]) + y0));
            break;
        case LineTo:
            lines << fmt("LineTo(x: %1, y:%2)").arg(g(double(s[i + 1]) + x0), g(double(s[i + 2]) + y0));
            break;
        case CurveTo:
            lines << fmt("CurveTo(x1: %1, y1:%2, x2: %3, y2:%4, x3: %5, y3:%6)")
                         .arg(g(double(s[i + 1]) + x0), g(double(s[i + 2]) + y0), g(double(s[i + 3]) + x0),
                              g(double(s[i + 4]) + y0), g(double(s[i + 5]) + x0), g(double(s[i + 6]) + y0));
            break;
        case StartSection:
            lines << fmt("StartSection(x: %1, y:%2)").arg(g(double(s[i + 1]) + x0), g(double(s[i + 2]) + y0));
            break;
        case EndSection:
            lines << fmt("EndSection");
            break;
        case ClosePath:
            lines << fmt("ClosePath");
            break;
        case PutEllipse:
            lines << fmt("PutEllipse(x1: %1, y1: %2, x2: %3, y2: %4)")
                         .arg(g(double(s[i + 1]) + x0), g(double(s[i + 2]) + y0), g(double(s[i + 3]) + x0),
                              g(double(s[i + 4]) + y0));
            break;
        default:
            break;
        }
        i += recordSize(code);
    }
    return lines;
}

Array<float> moveGlyphCommands(const Array<float>& s, float dx, float dy)
{
    using namespace GlyphCommand;
    const int n = s.size();
    Array<float> moved(n);
    for (int i = 0; i < n; ++i)
        moved[i] = s[i];
    int i = 0;
    while (i < n) {
        const int code = codeAt(s, i);
        if (i + recordSize(code) > n)
            break;
        if (code == StartSection) {
            moved[i + 1] = s[i + 1] + dx;
            moved[i + 2] = s[i + 2] + dy;
        }
        i += recordSize(code);
    }
    return moved;
}
