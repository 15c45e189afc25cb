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
#include <QMutex>
#include <QMutexLocker>
#include <QHash>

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

// Closed outlines a page repeats (the kashida strokes: a few lengths at each
// text size) as glyphs of a font of their own, so a PDF places each by number
// instead of writing its curves out again. A shape is drawn at the size and
// from the origin of the letter before it, so a viewer that moves glyph
// origins to whole pixels moves the stroke with the letters it joins; its key
// is the path relative to that origin in 1/2048 of that size, the precision of
// the font's own units. A shape seen for the first time is filled as a path and
// joins the font when the open runs are next drawn, so the font is rebuilt at
// most once per flush and only while new shapes turn up.
class ShapeGlyphs {
public:
    static ShapeGlyphs& instance()
    {
        static ShapeGlyphs shapes;
        return shapes;
    }

    struct Shape {
        QVector<int> key; // element type and both coordinates, per element
    };

    // False for paths that are no single closed outline of lines and curves
    // near the origin.
    static bool shapeOf(const QPainterPath& path, const QPointF& origin, qreal size, Shape* out)
    {
        const int n = path.elementCount();
        if (n < 3 || n > maxElements || !path.elementAt(0).isMoveTo() || !(size > 0))
            return false;
        const QPainterPath::Element first = path.elementAt(0);
        const QPainterPath::Element last = path.elementAt(n - 1);
        if (last.x != first.x || last.y != first.y)
            return false;
        out->key.resize(3 * n);
        const qreal k = 2048 / size;
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (i > 0 && e.isMoveTo())
                return false;
            const qreal x = (e.x - origin.x()) * k, y = (e.y - origin.y()) * k;
            // Within two ems of the origin: the font's units hold it, and the
            // stroke belongs to that letter's line.
            if (std::abs(x) > 4096 || std::abs(y) > 4096)
                return false;
            out->key[3 * i] = int(e.type);
            out->key[3 * i + 1] = int(std::lround(x));
            out->key[3 * i + 2] = int(std::lround(y));
        }
        return true;
    }

    // The glyph of the shape in the current font; false when it has none yet
    // (the shape is then taken into the next font).
    bool glyph(const Shape& shape, GlyphFont* font, quint32* index, int* fontId)
    {
        QMutexLocker lock(&mutex);
        auto it = codes.constFind(shape.key);
        if (it == codes.constEnd()) {
            if (codes.size() < maxShapes) {
                codes.insert(shape.key, codes.size() + 1);
                grown = true;
            }
            return false;
        }
        if (!current.isValid() || !current.index(it.value(), index))
            return false;
        *font = current;
        *fontId = currentId;
        return true;
    }

    // Builds the font again when shapes were added since the last build.
    void update()
    {
        QMutexLocker lock(&mutex);
        if (!grown)
            return;
        grown = false;
        GlyphSet set(-1, QStringLiteral("shapes"), 2048.0f);
        for (auto it = codes.constBegin(); it != codes.constEnd(); ++it)
            set.addOutline(outline(it.key(), it.value()));
        current = set.printFont();
        --currentId;
    }

private:
    static const int maxElements = 64;
    static const int maxShapes = 1024;

    static GlyphOutline outline(const QVector<int>& key, int id)
    {
        GlyphOutline g;
        g.id = id;
        OutlineContour contour;
        contour.startX = key[1];
        contour.startY = key[2];
        for (int i = 3; i < key.size(); i += 3) {
            const QPair<double, double> p(key[i + 1], key[i + 2]);
            if (key[i] == QPainterPath::CurveToElement) {
                OutlineSegment segment;
                segment.type = 3;
                segment.points.append(p);
                contour.segments.append(segment);
            } else if (key[i] == QPainterPath::CurveToDataElement && !contour.segments.isEmpty()
                       && contour.segments.last().type == 3) {
                contour.segments.last().points.append(p);
            } else {
                OutlineSegment segment;
                segment.type = 1;
                segment.points.append(p);
                contour.segments.append(segment);
            }
        }
        g.contours.append(contour);
        return g;
    }

    QMutex mutex;
    QHash<QVector<int>, int> codes;
    GlyphFont current;
    int currentId = -1;
    bool grown = false;
};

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
    bool add(const Ref<GlyphSet>& set, int glyph, float scaleX, float scaleY, float x, float y, const Cmyk& colour,
             int info)
    {
        // The font draws glyphs upright at one size; anything else keeps its outline.
        if (scaleX != scaleY || !(scaleX > 0))
            return false;
        const int id = set->setId();
        auto it = fonts.find(id);
        if (it == fonts.end())
            it = fonts.insert(id, set->printFont());
        // A dot tells the letter before it from the letters of the same body.
        if (info == 2 && letter.open)
            letter.dots.append(GlyphDot{id, glyph, y < letter.y});
        quint32 index = 0;
        if (!it.value().isValid() || !it.value().index(glyph, &index))
            return false;
        const QColor c = QColor::fromCmykF(colour.c, colour.m, colour.y, colour.k, 1.0);
        if (isOpen() && c != runColour)
            flush();
        if (info != 2)
            closeLetter();
        if (!append(id, it.value(), index, scaleX, x, y))
            return false;
        const glyphfont::TextGlyph* mark = info == 4 && texts ? it.value().textGlyph(glyph, 4, {}) : nullptr;
        if (mark && !mark->letters.isEmpty())
            readMark(id, it.value(), mark->letters.first(), x);
        runColour = c;
        // A letter (placed as no dot, 2, or mark, 4) is where the strokes after it hang.
        if ((info & 6) == 0) {
            anchor = QPointF(x, y);
            anchorSize = scaleX;
            anchored = true;
            const int run = runOf(id, scaleX);
            // Without texts the glyph itself goes out, which reads as nothing.
            if (texts)
                letter = Letter{true, id,     it.value(), glyph, scaleX, x, y, run, runs.at(run).indexes.size() - 1,
                                {},   kashida};
            kashida = QRectF();
        }
        return true;
    }

    // A path in the colour of the open runs (a kashida between two of their
    // glyphs) is filled when they are drawn: the same opaque ink, and the runs
    // are not cut into a text object per word piece.
    bool fillWithRun(const QPainterPath& path, const Cmyk& colour)
    {
        if (!isOpen() || !sameColour(colour))
            return false;
        kashida = path.boundingRect();
        // The stream closes a path and then ends it: one fill is enough.
        if (taken && lastTaken == path)
            return true;
        lastTaken = path;
        taken = true;
        ShapeGlyphs::Shape shape;
        GlyphFont font;
        quint32 index = 0;
        int fontId = 0;
        // Across: from the stroke's own start, so letters of any width before it
        // give the same shape.
        const QPointF origin(path.elementCount() > 0 ? path.elementAt(0).x : 0.0, anchor.y());
        if (anchored && ShapeGlyphs::shapeOf(path, origin, anchorSize, &shape)
            && ShapeGlyphs::instance().glyph(shape, &font, &index, &fontId)
            && append(fontId, font, index, anchorSize, origin.x(), origin.y()))
            return true;
        pendingPaths.append(path);
        return true;
    }

    // Whether the glyphs added from now on read as their texts.
    void setTexts(bool on)
    {
        if (on != texts)
            closeLetter();
        texts = on;
    }

    bool sameColour(const Cmyk& colour) const
    {
        return QColor::fromCmykF(colour.c, colour.m, colour.y, colour.k, 1.0) == runColour;
    }

    void flush()
    {
        closeLetter();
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
        taken = false;
        anchored = false;
        ShapeGlyphs::instance().update();
    }

private:
    struct Run {
        int set;
        qreal size;
        QRawFont font;
        QVector<quint32> indexes;
        QVector<QPointF> positions;
    };
    // The last letter drawn in a font, until its dots are all seen: then it
    // becomes the copy of its glyph that reads as its letters.
    struct Letter {
        bool open = false;
        int set = 0;
        GlyphFont font;
        int glyph = 0;
        qreal size = 0;
        double x = 0, y = 0;
        int run = -1;
        int position = -1;
        QVector<GlyphDot> dots;
        QRectF kashida; // drawn since the letter before
    };
    bool isOpen() const { return !runs.isEmpty(); }

    void closeLetter()
    {
        if (!letter.open)
            return;
        const Letter l = letter;
        letter = Letter();
        const glyphfont::TextGlyph* text = l.font.textGlyph(l.glyph, 1, l.dots);
        if (!text || l.run < 0 || l.run >= runs.size())
            return;
        // The letters before the glyph's own (all of them when it keeps none),
        // right to left over its advance.
        const int shares = text->letters.size() + (text->textScale == 1.0f ? 1 : 0);
        const double unit = l.size / l.font.designScale();
        const double share = text->share * unit;
        const double right = l.x + share * shares;
        // A kashida from the glyph's right edge to the letter before: the
        // rightmost letter reaches over it, so the word reads without a gap.
        // So does it over the narrow space the layout leaves after a letter
        // that does not join (a gap no word space is as narrow as).
        quint32 rightmost = text->letters.isEmpty() ? text->index : text->letters.first();
        double extra = 0;
        if (!l.kashida.isNull() && std::abs(l.kashida.left() - right) < 0.02 * l.size)
            extra = l.kashida.width() / unit;
        else if (l.size == lastLetter.size && std::abs(l.y - lastLetter.y) < 0.01 * l.size
                 && lastLetter.left - right < 0.1 * l.size)
            extra = (lastLetter.left - right) / unit;
        if (extra > 0)
            for (const auto& s : text->stretched)
                if (std::abs(s.first - extra) < 1)
                    rightmost = s.second;
        if (text->textScale == 1.0f)
            lastLetter = {l.size, l.x, l.y, right, share};
        runs[l.run].indexes[l.position] = text->letters.isEmpty() ? rightmost : text->index;
        // Right to left as the letters of a word run: the glyph's letters go
        // before it in its own run, so readers start a word with none of them.
        const bool own = text->textScale == 1.0f;
        for (int i = 0; i < text->letters.size(); ++i) {
            const quint32 index = i == 0 ? rightmost : text->letters.at(i);
            const double x = right - (i + 1) * share;
            if (!own) {
                append(l.set, l.font, index, l.size * text->textScale, x, l.y);
                continue;
            }
            Run& run = runs[l.run];
            run.indexes.insert(l.position + i, index);
            run.positions.insert(l.position + i, QPointF(x, l.y + GlyphFont::lift(l.size)));
        }
    }

    // A mark's text on the baseline of the letter it stands on, just left of
    // that letter's share of the glyph: readers take it after the letter.
    void readMark(int id, const GlyphFont& font, quint32 carrier, double x)
    {
        const double size = lastLetter.size;
        if (!(size > 0) || !(lastLetter.share > 0) || x < lastLetter.left - size || x > lastLetter.right + size)
            return;
        const int count = qMax(1, int(std::lround((lastLetter.right - lastLetter.left) / lastLetter.share)));
        const int k = qBound(0, int((lastLetter.right - x) / lastLetter.share), count - 1);
        append(id, font, carrier, size, lastLetter.right - (k + 1) * lastLetter.share - 0.02 * size, lastLetter.y);
    }

    int runOf(int id, qreal size) const
    {
        for (int i = 0; i < runs.size(); ++i)
            if (runs.at(i).set == id && runs.at(i).size == size)
                return i;
        return -1;
    }

    // Adds a glyph to the open run of its font and size.
    bool append(int id, const GlyphFont& font, quint32 index, qreal size, double x, double y)
    {
        const int found = runOf(id, size);
        Run* run = found >= 0 ? &runs[found] : nullptr;
        if (!run) {
            // A run in a font that did not take the size would draw nothing at all.
            const QRawFont sized = font.atSize(size);
            if (!sized.isValid())
                return false;
            runs.append(Run{id, size, sized, {}, {}});
            run = &runs.last();
        }
        run->indexes.append(index);
        run->positions.append(QPointF(x, y + GlyphFont::lift(size)));
        return true;
    }

    QPainter* painter;
    QHash<int, GlyphFont> fonts;
    QVector<Run> runs;
    Letter letter;
    bool texts = true;
    QRectF kashida;
    // Where the last letter that kept a text stands: its size, left edge,
    // baseline, right edge and the advance of each of its letters.
    struct {
        qreal size = 0;
        double left = 0, y = 0, right = 0, share = 0;
    } lastLetter;
    QVector<QPainterPath> pendingPaths;
    QPainterPath lastTaken;
    bool taken = false;
    QPointF anchor;
    qreal anchorSize = 0;
    bool anchored = false;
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

namespace {

// The one reading of a stream: walks its records in order, keeps the origin of
// the current section and builds the path records into one path. The visitor
// says what a glyph, a colour and a finished path do (paint them, measure them).
template <class Visitor> void walkGlyphCommands(const Array<float>& s, float x0, float y0, Visitor& visitor)
{
    using namespace GlyphCommand;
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
            visitor.pushColour(Cmyk{s[i + 1], s[i + 2], s[i + 3], s[i + 4]});
            break;
        case PopColor:
            visitor.popColour();
            break;
        case PutGlyph:
            visitor.glyph(int(std::trunc(s[i + 1])), int(std::trunc(s[i + 2])), s[i + 3], s[i + 4], at(ox, s[i + 5]),
                          at(oy, s[i + 6]), int(std::trunc(s[i + 7])));
            break;
        case BeginPath:
            path = QPainterPath();
            break;
        case EndPath:
        case ClosePath:
            path.closeSubpath();
            visitor.pathEnd(path);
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
            visitor.pushColour(Cmyk{s[i + 3], s[i + 4], s[i + 5], s[i + 6]});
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

// Fills glyphs and paths in the colour of the innermost section or push.
class Painting {
public:
    Painting(QPainter* painter, const Ref<GlyphSetRegistry>& glyphSets, bool fontsWanted, FontGlyphs& fontGlyphs)
        : painter(painter), glyphSets(glyphSets), fontsWanted(fontsWanted), fontGlyphs(fontGlyphs)
    {
        colours.append(Cmyk{0, 0, 0, 1});
    }

    void pushColour(const Cmyk& colour) { colours.append(colour); }
    void popColour()
    {
        // The initial black stays: an unbalanced pop keeps painting in black.
        if (colours.size() > 1)
            colours.removeLast();
    }
    void glyph(int font, int glyph, float sx, float sy, float x, float y, int info)
    {
        const Ref<GlyphSet> set = glyphSets.isNull() ? Ref<GlyphSet>() : glyphSets->glyphSet(font);
        if (set.isNull())
            return;
        if (fontsWanted && fontGlyphs.add(set, glyph, sx, sy, x, y, colours.last(), info))
            return;
        QPainterPath glyphPath;
        set->appendGlyph(glyphPath, glyph, x, y, sx, sy);
        if (!glyphPath.isEmpty()) {
            fontGlyphs.flush(); // painted in stream order
            fill(painter, glyphPath, colours.last());
        }
    }
    void pathEnd(const QPainterPath& path)
    {
        if (fontGlyphs.fillWithRun(path, colours.last()))
            return;
        fontGlyphs.flush();
        fill(painter, path, colours.last());
    }

private:
    QPainter* painter;
    const Ref<GlyphSetRegistry>& glyphSets;
    const bool fontsWanted;
    FontGlyphs& fontGlyphs;
    QVector<Cmyk> colours;
};

// Collects the ink of each glyph and finished path.
class Measuring {
public:
    explicit Measuring(const Ref<GlyphSetRegistry>& glyphSets) : glyphSets(glyphSets) {}

    void pushColour(const Cmyk&) {}
    void popColour() {}
    void glyph(int font, int glyph, float sx, float sy, float x, float y, int info)
    {
        const Ref<GlyphSet> set = glyphSets.isNull() ? Ref<GlyphSet>() : glyphSets->glyphSet(font);
        if (set.isNull())
            return;
        QPainterPath glyphPath;
        set->appendGlyph(glyphPath, glyph, x, y, sx, sy);
        if (!glyphPath.isEmpty())
            items.append(GlyphInk{font, glyph, info, glyphPath.boundingRect()});
    }
    void pathEnd(const QPainterPath& path)
    {
        if (!path.isEmpty() && !path.boundingRect().isEmpty())
            items.append(GlyphInk{0, 0, 0, path.boundingRect()});
    }

    QVector<GlyphInk> items;

private:
    const Ref<GlyphSetRegistry>& glyphSets;
};

} // namespace

void renderGlyphCommands(QPainter* painter, const Array<float>& s, const Ref<GlyphSetRegistry>& glyphSets, float x0,
                         float y0, GlyphOutput output, GlyphRunBatch* batch)
{
    const bool fontsWanted = output != GlyphOutput::Outlines && painter->paintEngine()
                             && painter->paintEngine()->type() == QPaintEngine::Pdf;
    FontGlyphs own(painter);
    FontGlyphs& fontGlyphs = batch && batch->painter() == painter ? *batch->runs : own;
    fontGlyphs.setTexts(output == GlyphOutput::FontOnPdf);
    Painting painting(painter, glyphSets, fontsWanted, fontGlyphs);
    walkGlyphCommands(s, x0, y0, painting);
}

QVector<GlyphInk> glyphCommandInk(const Array<float>& s, const Ref<GlyphSetRegistry>& glyphSets, float x0, float y0)
{
    Measuring measuring(glyphSets);
    walkGlyphCommands(s, x0, y0, measuring);
    return measuring.items;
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
                         .arg(g(s[i + 1]), g(s[i + 2]), g(s[i + 3]), g(s[i + 4]), g(s[i + 5]), g(s[i + 6]),
                              g(s[i + 7]));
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
