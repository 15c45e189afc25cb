/*
 * Turns a glyph set's cubic outlines into a TrueType font, registers it with Qt so that glyphs can
 * be painted as text, and later repairs the text maps in the PDFs Qt writes with such fonts.
 * GlyphFont::build calls glyphfont::trueType for the bytes and glyph tables, then reuses or
 * registers the font under a family name that carries a hash of its content. During registration
 * it also stores the font's texts by PostScript name. Once a PDF is finished, writeGlyphTexts
 * passes its bytes through withGlyphTexts, which finds these fonts by that name and rewrites their
 * character maps. The name therefore links the two halves, and a PDF can be rewritten only in the
 * process that built its fonts. One mutex guards the shared registries.
 */
#include "shaper/glyphs/glyphfont.h"

#include "shaper/glyphs/glyphset.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointF>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Big-endian writer over a byte array.
class Writer {
public:
    // The array is borrowed, not owned. Several places append to the same array directly between
    // writer calls, which works because the writer keeps no position of its own.
    explicit Writer(QByteArray* out) : out(out) {}
    void u8(quint8 v) { out->append(char(v)); }
    void u16(quint16 v)
    {
        u8(quint8(v >> 8));
        u8(quint8(v));
    }
    void i16(qint16 v) { u16(quint16(v)); }
    void u32(quint32 v)
    {
        u16(quint16(v >> 16));
        u16(quint16(v));
    }
    void zeros(int n) { out->append(QByteArray(n, '\0')); }

private:
    QByteArray* out;
};

// A contour point in whole font units with y pointing up. An off-curve point is the control point
// of a quadratic.
struct FontPoint {
    int x = 0;
    int y = 0;
    bool onCurve = true;
};

// A glyph in font units. The box and point count are filled by convert(), while a chosen advance
// comes from addGlyph in trueType(). An empty glyph can still have an advance and carry a letter.
struct Glyph {
    QVector<QVector<FontPoint>> contours;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int pointCount = 0;
    int advance = -1; // font units; -1: the ink's right edge
    bool empty() const { return contours.isEmpty(); }
};

// Largest distance between a cubic and the single quadratic that replaces it
// in font units; the writer's own split limit is three times this.
const double quadraticTolerance = 0.25;

// Collects one contour as TrueType points. The caller puts the start point in first, since cubic()
// appends only what follows p0.
class ContourBuilder {
public:
    explicit ContourBuilder(QVector<FontPoint>* out) : out(out) {}

    void onCurve(const QPointF& p) { append(p, true); }

    // Appends the cubic as quadratics, halving it until each piece is close enough. Halving
    // divides the third difference d by 8, so the error falls quickly: for (0,0), (0,100),
    // (100,100), (100,0) it is about 9.6, then 1.2, then 0.15, which gives four quadratics. The
    // depth limit bounds the result at 1024 pieces even for coordinates that never meet the
    // tolerance.
    void cubic(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3, int depth = 0)
    {
        const QPointF d = p3 - 3 * c2 + 3 * c1 - p0;
        const double error = std::sqrt(d.x() * d.x() + d.y() * d.y()) * std::sqrt(3.0) / 36.0;
        if (error <= quadraticTolerance || depth >= 10) {
            // The control point is the mean of the two that would each extend an end tangent by
            // half: (3*c1 - p0)/2 and (3*c2 - p3)/2. For a cubic that is really a raised quadratic
            // both are equal and the result is exact, apart from rounding.
            const QPointF q = ((3 * c1 - p0) + (3 * c2 - p3)) / 4;
            append(q, false);
            append(p3, true);
            return;
        }
        const QPointF a = (p0 + c1) / 2, b = (c1 + c2) / 2, c = (c2 + p3) / 2;
        const QPointF ab = (a + b) / 2, bc = (b + c) / 2, mid = (ab + bc) / 2;
        cubic(p0, a, ab, mid, depth + 1);
        cubic(mid, bc, c, p3, depth + 1);
    }

private:
    // Rounds to whole font units before comparing, so points that differ only by a fraction also
    // count as repeated. Off-curve points are kept even when they coincide with a neighbour, since
    // they shape the curve.
    void append(const QPointF& p, bool on)
    {
        FontPoint f;
        f.x = int(std::lround(p.x()));
        f.y = int(std::lround(p.y()));
        f.onCurve = on;
        // A repeated on-curve point adds nothing.
        if (on && !out->isEmpty() && out->last().onCurve && out->last().x == f.x && out->last().y == f.y)
            return;
        out->append(f);
    }
    QVector<FontPoint>* out;
};

// Scales an outline from design units to font units. The design's y axis points down and the
// font's up, hence the negated y; baselineLift then shifts the whole outline by a fixed amount.
// Contours that collapse are dropped, so the result can be empty.
Glyph convert(const GlyphOutline& outline, double designScale)
{
    const double k = glyphfont::unitsPerEm / designScale;
    auto map = [&](double x, double y) { return QPointF(x * k, -y * k + glyphfont::baselineLift); };
    Glyph g;
    for (const OutlineContour& contour : outline.contours) {
        QVector<FontPoint> points;
        ContourBuilder b(&points);
        QPointF current = map(contour.startX, contour.startY);
        b.onCurve(current);
        for (const OutlineSegment& segment : contour.segments) {
            const auto& p = segment.points;
            // Type 1 is a run of line ends, type 3 a cubic with exactly three points. Other
            // segments are skipped and leave the current point where it was.
            if (segment.type == 1) {
                for (const auto& pt : p) {
                    current = map(pt.first, pt.second);
                    b.onCurve(current);
                }
            } else if (segment.type == 3 && p.size() == 3) {
                const QPointF end = map(p[2].first, p[2].second);
                b.cubic(current, map(p[0].first, p[0].second), map(p[1].first, p[1].second), end);
                current = end;
            }
        }
        // The contour closes by itself; a last point on the start is dropped.
        if (points.size() > 1 && points.last().onCurve && points.last().x == points.first().x
            && points.last().y == points.first().y)
            points.removeLast();
        // Fewer than three points enclose no area. The test comes after the closing point is
        // dropped, so a line drawn out and back to its start goes too.
        if (points.size() < 3)
            continue;
        g.contours.append(points);
    }
    // The box covers off-curve points as well. A quadratic stays inside the hull of its points, so
    // the box contains the ink but may be a little larger.
    bool first = true;
    for (const auto& c : g.contours) {
        for (const FontPoint& p : c) {
            if (first) {
                g.xMin = g.xMax = p.x;
                g.yMin = g.yMax = p.y;
                first = false;
            }
            g.xMin = qMin(g.xMin, p.x);
            g.xMax = qMax(g.xMax, p.x);
            g.yMin = qMin(g.yMin, p.y);
            g.yMax = qMax(g.yMax, p.y);
            ++g.pointCount;
        }
    }
    return g;
}

// The box and coordinates are written as signed 16-bit values, so a glyph beyond that range has to
// be rejected before glyphRecord() narrows them.
bool fitsShort(const Glyph& g)
{
    return g.xMin >= SHRT_MIN && g.xMax <= SHRT_MAX && g.yMin >= SHRT_MIN && g.yMax <= SHRT_MAX;
}

// Builds a simple-glyph record for the glyf table. A triangle takes 10 bytes of header, 2 for its
// contour end, 2 for the instruction length, 3 flags and 12 bytes of deltas: 29, padded to 32. An
// empty glyph gives no bytes, which loca expresses as two equal offsets.
QByteArray glyphRecord(const Glyph& g)
{
    QByteArray out;
    if (g.empty())
        return out;
    Writer w(&out);
    w.i16(qint16(g.contours.size()));
    w.i16(qint16(g.xMin));
    w.i16(qint16(g.yMin));
    w.i16(qint16(g.xMax));
    w.i16(qint16(g.yMax));
    int end = -1;
    for (const auto& c : g.contours) {
        // Contour ends are point indexes counted through the whole glyph: contours of 4 and 3
        // points give 3 and 6.
        end += c.size();
        w.u16(quint16(end));
    }
    w.u16(0); // no instructions
    // Flags: on-curve or not; every coordinate a signed 16-bit delta.
    for (const auto& c : g.contours)
        for (const FontPoint& p : c)
            w.u8(p.onCurve ? 1 : 0);
    // The previous point carries over from one contour to the next, because the format stores one
    // chain of deltas per glyph. Resetting it at a contour would shift everything after the first.
    // All x deltas precede the y deltas.
    int last = 0;
    for (const auto& c : g.contours)
        for (const FontPoint& p : c) {
            w.i16(qint16(p.x - last));
            last = p.x;
        }
    last = 0;
    for (const auto& c : g.contours)
        for (const FontPoint& p : c) {
            w.i16(qint16(p.y - last));
            last = p.y;
        }
    while (out.size() % 4)
        out.append('\0');
    return out;
}

// Sum of the table's big-endian 32-bit words, modulo 2^32. A short last word counts as if filled
// with zeros, matching the padding the font file gets.
quint32 checksum(const QByteArray& table)
{
    QByteArray t = table;
    while (t.size() % 4)
        t.append('\0');
    quint32 sum = 0;
    const uchar* d = reinterpret_cast<const uchar*>(t.constData());
    for (int i = 0; i < t.size(); i += 4)
        sum += (quint32(d[i]) << 24) | (quint32(d[i + 1]) << 16) | (quint32(d[i + 2]) << 8) | quint32(d[i + 3]);
    return sum;
}

// Writes the name records, then their strings in big-endian UTF-16. The string area starts after
// the 6-byte header and 12 bytes per record, at 66 for these five; each record's offset counts
// from there. Records must stay in ascending order of name id, as they share platform, encoding
// and language.
QByteArray nameTable(const QString& family, const QString& postscript)
{
    const QList<QPair<int, QString>> records = {
        {1, family}, {2, QStringLiteral("Regular")}, {3, family}, {4, family}, {6, postscript}};
    QByteArray strings;
    QByteArray out;
    Writer w(&out);
    w.u16(0);
    w.u16(quint16(records.size()));
    w.u16(quint16(6 + 12 * records.size()));
    for (const auto& r : records) {
        QByteArray utf16;
        Writer s(&utf16);
        for (QChar ch : r.second)
            s.u16(ch.unicode());
        w.u16(3);
        w.u16(1);
        w.u16(0x409);
        w.u16(quint16(r.first));
        w.u16(quint16(utf16.size()));
        w.u16(quint16(strings.size()));
        strings += utf16;
    }
    return out + strings;
}

// Private-use code points name the glyphs, so that the font has a character map.
const quint16 firstCode = 0xE000;
const int codeCount = 0x1900; // up to U+F8FF

// Maps consecutive private-use codes to glyphs from 1 on; glyphCount leaves out the missing glyph.
// With 100 glyphs the codes are U+E000 to U+E063. Glyphs past codeCount get no code but can still
// be drawn by index.
QByteArray cmapTable(int glyphCount)
{
    const int mapped = qMin(glyphCount, codeCount);
    QVector<quint16> starts, ends;
    QVector<qint16> deltas;
    if (mapped > 0) {
        starts << firstCode;
        ends << quint16(firstCode + mapped - 1);
        // Deltas are added modulo 65536: 1 - 0xE000 is stored as 0x2001, and 0xE000 + 0x2001 wraps
        // to 1.
        deltas << qint16(quint16(1 - firstCode)); // code firstCode is glyph 1
    }
    // Format 4 requires a last segment that ends at 0xFFFF. Its delta of 1 wraps to glyph 0, the
    // missing glyph.
    starts << 0xFFFF;
    ends << 0xFFFF;
    deltas << 1;
    const int segments = starts.size();
    // The search fields come from the largest power of two not above the segment count. Two
    // segments give power 2 and log 1, so the range is 4 and the shift 0.
    int power = 1, log = 0;
    while (power * 2 <= segments) {
        power *= 2;
        ++log;
    }
    QByteArray sub;
    Writer s(&sub);
    s.u16(4);
    s.u16(quint16(16 + 8 * segments));
    s.u16(0);
    s.u16(quint16(2 * segments));
    s.u16(quint16(2 * power));
    s.u16(quint16(log));
    s.u16(quint16(2 * segments - 2 * power));
    for (quint16 e : ends)
        s.u16(e);
    s.u16(0);
    for (quint16 st : starts)
        s.u16(st);
    for (qint16 d : deltas)
        s.i16(d);
    for (int i = 0; i < segments; ++i)
        s.u16(0);
    QByteArray out;
    Writer w(&out);
    w.u16(0);
    w.u16(1);
    w.u16(3);
    w.u16(1);
    // The subtable starts after the 4-byte header and one 8-byte encoding record.
    w.u32(12);
    return out + sub;
}

} // namespace

namespace glyphfont {

// Builds the font file together with the tables that lead from the set's glyph numbers to font
// glyph indexes. The order matters: outlines take their indexes first, text copies and carriers
// are appended behind them, and only then are the tables and the content hash made. familyOut may
// be null.
FontData trueType(const GlyphSet& set, QString* familyOut)
{
    FontData result;
    // Glyph 0 stays empty (the missing glyph); the outlines follow in number order.
    QList<int> numbers = set.outlineTable().keys();
    // Hash keys come in no fixed order. Sorting gives the same set the same indexes each time, and
    // with them the same bytes and family name.
    std::sort(numbers.begin(), numbers.end());
    // With glyph 0 this makes at most 65535 glyphs, the most the 16-bit glyph count can hold.
    if (numbers.size() > 65534)
        numbers = numbers.mid(0, 65534);
    QVector<Glyph> glyphs;
    glyphs.append(Glyph());
    QHash<int, quint32> byOutline;
    for (int n : numbers) {
        Glyph g = convert(*set.outlineTable().value(n), set.designScale());
        if (!fitsShort(g))
            g = Glyph(); // far outside any em: left out, and drawn as an outline
        // A glyph that was left out keeps its slot, so later indexes do not move.
        byOutline.insert(n, quint32(glyphs.size()));
        glyphs.append(g);
    }
    // Several glyph numbers may share one outline and then one index. Numbers without a usable
    // outline get no entry, which makes GlyphFont::index() return false for them.
    for (auto it = set.glyphMapping().constBegin(); it != set.glyphMapping().constEnd(); ++it) {
        const quint32 index = byOutline.value(it.value(), 0);
        if (index > 0 && !glyphs.at(int(index)).empty())
            result.glyphs.insert(it.key(), index);
    }
    // The copies that carry texts and the empty glyphs that carry letters,
    // within the codes of the character map.
    QByteArray textKey;
    // Font units per design unit, for advances; convert() applies the same ratio to outlines.
    const double units = glyphfont::unitsPerEm / double(set.designScale());
    QHash<QPair<QString, int>, quint32> carriers; // letter and advance -> empty glyph
    // Appends a glyph and returns its index. Text and advance also go into textKey, because a font
    // with equal outlines but other texts or widths must get a different family name; otherwise
    // build() would reuse the wrong registered font.
    auto addGlyph = [&](const Glyph& g, int advance, const QString& text) {
        const quint32 index = quint32(glyphs.size());
        glyphs.append(g);
        glyphs.last().advance = advance;
        if (!text.isEmpty())
            result.texts.insert(index, text);
        textKey += QByteArray::number(index) + ' ' + QByteArray::number(advance) + ' ' + text.toUtf8() + '\n';
        return index;
    };
    for (const GlyphText& t : set.glyphTexts()) {
        // Texts need a base glyph in the font, at least one letter and a positive scale, which is
        // divided by below. Index 0 means the font has no such glyph.
        const quint32 base = result.glyphs.value(t.glyph, 0);
        if (base == 0 || t.text.isEmpty() || !(t.textScale > 0))
            continue;
        QVector<glyphfont::TextGlyph>& copies = result.textGlyphs[t.glyph];
        // The first record for a glyph with the same info and dots wins; later duplicates are
        // ignored. The size test reserves one new glyph per letter, the most this part can add, so
        // that each stays within the character map.
        bool known = false;
        for (const glyphfont::TextGlyph& c : qAsConst(copies))
            known = known || (c.info == t.info && c.dots == t.dots);
        if (known || glyphs.size() + t.text.size() > codeCount)
            continue;
        glyphfont::TextGlyph copy;
        copy.info = t.info;
        copy.dots = t.dots;
        copy.textScale = t.textScale;
        // The glyph keeps the last letter unless its text stands at another size.
        auto carrier = [&](const QString& letter, double designAdvance) {
            // An advance is divided by the text's scale, so that it covers the intended width once
            // the letter is set at that size: 30 design units at scale 0.5 are stored as 60 times
            // units. Carriers with the same letter and rounded advance are shared between glyphs.
            const QPair<QString, int> key(letter, int(std::lround(designAdvance / t.textScale * units)));
            auto it = carriers.constFind(key);
            if (it == carriers.constEnd())
                it = carriers.insert(key, addGlyph(Glyph(), key.second, key.first));
            return it.value();
        };
        // A mark stands above or below the line; its text goes on an empty
        // glyph of no advance that the painter sets on its letter's baseline.
        if (t.info == 4) {
            copy.index = base;
            copy.letters.append(carrier(t.text, 0));
            copies.append(copy);
            continue;
        }
        const bool own = t.textScale == 1.0f;
        // The advance is shared equally among the letters. With advance 90 and a three-letter text
        // each gets 30: if the glyph keeps the last letter, two carriers and the copy add up to
        // 90, otherwise three carriers do. A negative advance counts as 0.
        copy.share = double(qMax(0, t.advance)) / t.text.size();
        const int ownAdvance = int(std::lround(copy.share * units));
        copy.index = own ? addGlyph(glyphs.at(int(base)), ownAdvance, t.text.right(1)) : base;
        const int letterCount = t.text.size() - (own ? 1 : 0);
        for (int i = 0; i < letterCount; ++i)
            copy.letters.append(carrier(t.text.mid(i, 1), copy.share));
        // Each positive stretch needs a glyph that is wider by that amount. Where there are
        // carriers the first letter takes the extra width, so a share of 30 and an extra of 12
        // give 42; a single letter kept by the glyph itself needs another copy of the outline. The
        // limit is tested again, since stretches were not counted above.
        for (int extra : t.stretches) {
            if (extra <= 0 || glyphs.size() + 1 > codeCount)
                continue;
            const quint32 index = letterCount > 0 ? carrier(t.text.left(1), copy.share + extra)
                                                  : addGlyph(glyphs.at(int(base)),
                                                             int(std::lround((copy.share + extra) * units)), t.text);
            copy.stretched.append(qMakePair(extra, index));
        }
        copies.append(copy);
    }

    QByteArray glyf, loca;
    Writer locaWriter(&loca);
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0, maxPoints = 0, maxContours = 0, maxAdvance = 0;
    bool any = false;
    QByteArray hmtx;
    Writer hm(&hmtx);
    for (const Glyph& g : glyphs) {
        // The offset is taken before the record is appended, so it marks where this glyph starts.
        // Records are padded to four bytes, which keeps the offsets aligned.
        locaWriter.u32(quint32(glyf.size()));
        glyf += glyphRecord(g);
        // An explicit advance of 0 is kept, as the carriers of marks need it; only -1 falls back
        // on the right edge of the box. The bounds keep ink wholly left of the origin from giving
        // a negative width.
        const int advance = qBound(0, g.advance >= 0 ? g.advance : (g.empty() ? 0 : g.xMax), 65535);
        hm.u16(quint16(advance));
        hm.i16(qint16(g.empty() ? 0 : g.xMin));
        maxAdvance = qMax(maxAdvance, advance);
        if (g.empty())
            continue;
        // The first glyph with ink sets the font's box. Starting from zeros would stretch the box
        // to the origin even when no ink lies there.
        if (!any) {
            xMin = g.xMin;
            yMin = g.yMin;
            xMax = g.xMax;
            yMax = g.yMax;
            any = true;
        }
        xMin = qMin(xMin, g.xMin);
        yMin = qMin(yMin, g.yMin);
        xMax = qMax(xMax, g.xMax);
        yMax = qMax(yMax, g.yMax);
        maxPoints = qMax(maxPoints, g.pointCount);
        maxContours = qMax(maxContours, g.contours.size());
    }
    // loca holds one offset more than there are glyphs; the last one ends the last glyph.
    locaWriter.u32(quint32(glyf.size()));

    // Hashes outlines, texts and advances, so the family name changes when one of them does. The
    // hash is taken before the name table is made, because that table contains the name.
    const QByteArray key = QCryptographicHash::hash(glyf + textKey, QCryptographicHash::Sha1).toHex().left(12);
    result.family = QStringLiteral("ZVN Glyphs %1 %2").arg(set.setId()).arg(QString::fromLatin1(key));
    const QString postscript = QStringLiteral("ZVNGlyphs%1-%2").arg(set.setId()).arg(QString::fromLatin1(key));
    result.postscriptName = postscript;
    if (familyOut)
        *familyOut = result.family;

    const int glyphCount = glyphs.size();
    QByteArray head;
    {
        // Fields must be written in exactly this order and width. The checksum adjustment lies 8
        // bytes in, where the end of this function patches it.
        Writer w(&head);
        w.u32(0x00010000);
        w.u32(0x00010000);
        w.u32(0); // checksum adjustment, set below
        w.u32(0x5F0F3CF5);
        w.u16(0x0003);
        w.u16(quint16(unitsPerEm));
        w.zeros(16); // created, modified
        w.i16(qint16(xMin));
        w.i16(qint16(yMin));
        w.i16(qint16(xMax));
        w.i16(qint16(yMax));
        w.u16(0);
        w.u16(8);
        w.i16(2);
        w.i16(1); // long offsets
        w.i16(0);
    }
    QByteArray hhea;
    {
        Writer w(&hhea);
        w.u32(0x00010000);
        // The ascent is kept at or above the baseline and the descent at or below it, even when
        // the ink lies wholly on one side.
        w.i16(qint16(qMax(yMax, 0)));
        w.i16(qint16(qMin(yMin, 0)));
        w.i16(0);
        w.u16(quint16(maxAdvance));
        w.i16(qint16(xMin));
        w.i16(0);
        w.i16(qint16(xMax));
        w.i16(1);
        w.i16(0);
        w.i16(0);
        w.zeros(8);
        w.i16(0);
        // Equal to the glyph count, because hmtx holds an advance and a bearing for each glyph.
        w.u16(quint16(glyphCount));
    }
    QByteArray maxp;
    {
        Writer w(&maxp);
        w.u32(0x00010000);
        w.u16(quint16(glyphCount));
        w.u16(quint16(qMin(maxPoints, 65535)));
        w.u16(quint16(maxContours));
        w.u16(0);
        w.u16(0);
        w.u16(1);
        w.zeros(12);
        w.u16(0);
        w.u16(0);
    }
    QByteArray os2;
    {
        Writer w(&os2);
        w.u16(4);
        w.i16(qint16(unitsPerEm / 2));
        w.u16(400);
        w.u16(5);
        w.u16(0); // embedding allowed
        w.zeros(20);
        w.i16(0);
        w.zeros(10);
        w.u32(0);
        w.u32(0);
        w.u32(0);
        w.u32(0);
        w.u8('Z');
        w.u8('V');
        w.u8('N');
        w.u8(' ');
        w.u16(0x40);
        w.u16(firstCode);
        // The last code in the map: 101 glyphs, the missing one included, give U+E063. A font with
        // no other glyph still names firstCode.
        w.u16(quint16(firstCode + qMax(0, qMin(glyphCount - 1, codeCount) - 1)));
        w.i16(qint16(unitsPerEm));
        w.i16(qint16(-unitsPerEm / 2));
        w.i16(0);
        w.u16(quint16(qMax(yMax, 0)));
        // This descent is a distance below the baseline, so a yMin of -200 is written as 200.
        w.u16(quint16(-qMin(yMin, 0)));
        w.u32(1);
        w.u32(0);
        w.i16(qint16(unitsPerEm / 2));
        w.i16(qint16(unitsPerEm * 2 / 3));
        w.u16(0);
        w.u16(0x20);
        w.u16(1);
    }
    QByteArray post;
    {
        Writer w(&post);
        w.u32(0x00030000);
        w.u32(0);
        w.i16(-100);
        w.i16(50);
        w.zeros(20);
    }

    // The directory must be sorted by tag in byte order, capitals first, since readers may search
    // it by halves.
    QList<QPair<QByteArray, QByteArray>> tables = {{"OS/2", os2},
                                                   {"cmap", cmapTable(glyphCount - 1)},
                                                   {"glyf", glyf},
                                                   {"head", head},
                                                   {"hhea", hhea},
                                                   {"hmtx", hmtx},
                                                   {"loca", loca},
                                                   {"maxp", maxp},
                                                   {"name", nameTable(result.family, postscript)},
                                                   {"post", post}};
    QByteArray font;
    Writer w(&font);
    const int n = tables.size();
    int power = 1, log = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log;
    }
    w.u32(0x00010000);
    w.u16(quint16(n));
    w.u16(quint16(16 * power));
    w.u16(quint16(log));
    w.u16(quint16(16 * n - 16 * power));
    // Table data starts after the 12-byte header and 16 bytes per entry, at 172 for ten tables.
    // Offsets advance by padded sizes, while the entries record the real ones; the padding loop
    // below has to agree with this.
    int offset = 12 + 16 * n;
    int headOffset = 0;
    for (const auto& t : tables) {
        font.append(t.first);
        w.u32(checksum(t.second));
        w.u32(quint32(offset));
        w.u32(quint32(t.second.size()));
        if (t.first == "head")
            headOffset = offset;
        offset += (t.second.size() + 3) / 4 * 4;
    }
    for (const auto& t : tables) {
        font += t.second;
        while (font.size() % 4)
            font.append('\0');
    }
    // The whole file must sum to 0xB1B0AFBA. The sum is taken while the adjustment field is still
    // zero, as was the head table's own checksum, and the difference is then written there in
    // big-endian order.
    const quint32 adjust = 0xB1B0AFBA - checksum(font);
    for (int i = 0; i < 4; ++i)
        font[headOffset + 8 + i] = char((adjust >> (24 - 8 * i)) & 0xff);
    result.bytes = font;
    return result;
}

} // namespace glyphfont

// Returns false and leaves *out unchanged when the font has no such glyph.
bool GlyphFont::index(int glyph, quint32* out) const
{
    auto it = glyphs.constFind(glyph);
    if (it == glyphs.constEnd())
        return false;
    *out = it.value();
    return true;
}

// Finds the text copy for a glyph by placement info and dots, with null when no copy has that
// info. An exact match of the dots wins at once. The pointer refers into this font's own table, so
// it must not outlive the font or a change to that table.
const glyphfont::TextGlyph* GlyphFont::textGlyph(int glyph, int info, const QVector<GlyphDot>& dots) const
{
    auto it = textGlyphs.constFind(glyph);
    if (it == textGlyphs.constEnd())
        return nullptr;
    const glyphfont::TextGlyph* undotted = nullptr;
    const glyphfont::TextGlyph* first = nullptr;
    for (const glyphfont::TextGlyph& c : it.value()) {
        if (c.info != info)
            continue;
        if (c.dots == dots)
            return &c;
        if (!first)
            first = &c;
        if (!undotted && c.dots.isEmpty())
            undotted = &c;
    }
    // Dots the font's records do not have (moved or left out by the glyph
    // word): the letter without dots, else the first that shares the body.
    return undotted ? undotted : first;
}

// Gives the font at a pixel size, made once and then shared by copies of this GlyphFont, which
// hold the same cache. Sizes match only when they are exactly equal. A font that build() gave up
// on has no cache and yields an invalid QRawFont.
QRawFont GlyphFont::atSize(qreal pixelSize) const
{
    if (!sizes)
        return QRawFont();
    QMutexLocker lock(&sizes->mutex);
    auto it = sizes->fonts.constFind(pixelSize);
    if (it != sizes->fonts.constEnd())
        return it.value();
    QRawFont f = base;
    f.setPixelSize(pixelSize);
    sizes->fonts.insert(pixelSize, f);
    return f;
}

namespace {

// Guards registered(), textMaps() and the writing of font files. The accessors below do not lock,
// so their callers must hold it for as long as they use the returned reference.
QMutex registryMutex;

// Fonts registered in this process, by family (which names their outlines).
QHash<QString, QRawFont>& registered()
{
    static QHash<QString, QRawFont> fonts;
    return fonts;
}

// The texts of the glyphs of the fonts built in this process, by the fonts'
// PDF names: private-use code -> text.
QHash<QByteArray, QHash<uint, QString>>& textMaps()
{
    static QHash<QByteArray, QHash<uint, QString>> maps;
    return maps;
}

// Created on first use and removed with its files when the process's static objects are destroyed,
// so the files stay in place while fonts are in use.
QTemporaryDir& fontFolder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

// Returns an empty font, without glyphs or size cache, when any step fails; the fields are filled
// only at the end, so a half-built font is not returned. The font data is made on each call, even
// for a registered family, since the glyph tables come from it.
GlyphFont GlyphFont::build(const GlyphSet& set)
{
    GlyphFont font;
    // Qt's font database needs a GUI application; without one the result stays empty.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return font;
    glyphfont::FontData data = glyphfont::trueType(set, nullptr);
    if (data.glyphs.isEmpty())
        return font;
    QMutexLocker lock(&registryMutex);
    QRawFont base = registered().value(data.family);
    if (!base.isValid()) {
        // The PDF writer embeds only fonts it can name by file, so the font
        // goes to a file before it is added.
        if (!fontFolder().isValid())
            return font;
        QString name = data.family;
        name.replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString path = QDir(fontFolder().path()).filePath(name + QStringLiteral(".ttf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data.bytes) != data.bytes.size())
            return font;
        // Closing flushes the bytes to disk before the font database reads the file.
        file.close();
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(data.family))
            return font;
        QFont qfont(data.family);
        // Without merging, Qt does not take missing characters from another font, whose glyph
        // indexes would mean nothing here.
        qfont.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
        qfont.setHintingPreference(QFont::PreferNoHinting);
        qfont.setPixelSize(100);
        base = QRawFont::fromFont(qfont);
        // Font matching can fall back on another family. The indexes in data.glyphs fit only this
        // font, so any other result is refused.
        if (!base.isValid() || base.familyName() != data.family)
            return font;
        registered().insert(data.family, base);
        // Texts are stored only on first registration; the same family name implies the same
        // texts. Their key is the PostScript name, which withGlyphTexts() looks for in a PDF.
        QHash<uint, QString>& map = textMaps()[data.postscriptName.toLatin1()];
        for (auto it = data.texts.constBegin(); it != data.texts.constEnd(); ++it)
            map.insert(glyphfont::privateCode(it.key()), it.value());
    }
    font.base = base;
    font.glyphs = data.glyphs;
    font.textGlyphs = data.textGlyphs;
    font.scale = set.designScale();
    font.sizes = QSharedPointer<Sizes>(new Sizes);
    return font;
}

namespace {

// The byte range of one object, with end exclusive. Bytes up to the next object belong to the
// earlier one, so copying the ranges in order loses nothing.
struct PdfObject {
    int number = 0;
    int start = 0; // offset of "N 0 obj"
    int end = 0;   // offset after its last byte (the next object or the table)
};

// The text of a CMap code or destination: four hex digits per UTF-16 unit.
QByteArray hexUnits(const QString& text)
{
    QByteArray out;
    for (QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

// A character map's entries: code -> its destination as hex digits, from the
// "<a> <b> [<u> ...]", "<a> <b> <u>" and "<a> <u>" lines Qt writes.
QHash<uint, QByteArray> readCMap(const QByteArray& stream)
{
    QHash<uint, QByteArray> codes;
    bool inRange = false, inChar = false;
    for (const QByteArray& raw : stream.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.endsWith("beginbfrange")) {
            inRange = true;
            continue;
        }
        if (line.endsWith("beginbfchar")) {
            inChar = true;
            continue;
        }
        if (line == "endbfrange" || line == "endbfchar") {
            inRange = inChar = false;
            continue;
        }
        if (!inRange && !inChar)
            continue;
        // Gathers the hex strings between angle brackets and notes whether a square bracket opens
        // a list. Spaces inside a line need no care, as characters outside the brackets are
        // ignored.
        QList<QByteArray> values;
        bool list = false, inHex = false;
        for (char ch : line) {
            if (ch == '[')
                list = true;
            if (ch == '<') {
                inHex = true;
                values << QByteArray();
            } else if (ch == '>') {
                inHex = false;
            } else if (inHex) {
                values.last() += ch;
            }
        }
        bool ok = false;
        const uint from = values.value(0).toUInt(&ok, 16);
        if (!ok)
            continue;
        if (inChar && values.size() == 2) {
            codes.insert(from, values[1].toUpper());
        } else if (inRange && values.size() >= 3) {
            const uint to = values[1].toUInt(&ok, 16);
            const uint first = values[2].toUInt(nullptr, 16);
            // The line "<0003> <0005> <E002>" maps 3, 4 and 5 to E002, E003 and E004; in a list
            // each code takes its own value instead. The span limit bounds the work for a bad
            // range, and codes beyond a short list get an empty destination, which writeCMap()
            // leaves out.
            for (uint c = from; ok && c <= to && c - from < 0x10000; ++c) {
                const int k = int(c - from);
                if (list)
                    codes.insert(c, values.value(2 + k).toUpper());
                else
                    codes.insert(c, QByteArray::number(first + uint(k), 16).rightJustified(4, '0').toUpper());
            }
        }
    }
    return codes;
}

// Our private-use codes become their texts; one without a text (a dot, a
// second colour layer) maps to U+0000, which readers drop (left out, readers
// take the code itself for a character). Other entries stay as they were.
QByteArray writeCMap(const QHash<uint, QByteArray>& codes, const QHash<uint, QString>& texts)
{
    // Sorted so that the output does not depend on the hash's order.
    QList<uint> order = codes.keys();
    std::sort(order.begin(), order.end());
    QList<QByteArray> entries;
    for (uint c : order) {
        QByteArray to = codes.value(c);
        bool ok = false;
        const uint unit = to.toUInt(&ok, 16);
        // Only a destination of a single unit in the private-use area is replaced. If code 3 leads
        // to E002 and that has the text "ab", the entry becomes "<0003> <00610062>".
        if (ok && to.size() == 4 && unit >= 0xE000 && unit <= 0xF8FF) {
            const QString text = texts.value(unit);
            to = text.isEmpty() ? QByteArray("0000") : hexUnits(text);
        }
        if (!to.isEmpty())
            entries << "<" + QByteArray::number(c, 16).rightJustified(4, '0').toUpper() + "> <" + to + ">";
    }
    QByteArray out = "/CIDInit /ProcSet findresource begin\n"
                     "12 dict begin\n"
                     "begincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n"
                     "/CMapType 2 def\n"
                     "1 begincodespacerange\n"
                     "<0000> <FFFF>\n"
                     "endcodespacerange\n";
    // At most 100 entries a block.
    for (int i = 0; i < entries.size(); i += 100) {
        const QList<QByteArray> block = entries.mid(i, 100);
        out += QByteArray::number(block.size()) + " beginbfchar\n";
        for (const QByteArray& e : block)
            out += e + "\n";
        out += "endbfchar\n";
    }
    out += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return out;
}

// The name after "/Key " in an object's dictionary, or the number of "/Key N 0 R".
QByteArray nameAfter(const QByteArray& object, const QByteArray& key)
{
    // Expects one space between key and name, and reads up to the next delimiter: "/BaseFont /Abc"
    // gives "Abc". A missing key gives an empty name.
    const int at = object.indexOf(key + " /");
    if (at < 0)
        return QByteArray();
    int from = at + key.size() + 2, to = from;
    while (to < object.size() && !QByteArray(" \r\n/<>[]()").contains(object.at(to)))
        ++to;
    return object.mid(from, to - from);
}

int referenceAfter(const QByteArray& object, const QByteArray& key)
{
    const int at = object.indexOf(key + " ");
    if (at < 0)
        return -1;
    // "/ToUnicode 12 0 R" splits into 12, 0 and R and gives 12. A value that is not a reference
    // gives -1, as a missing key does.
    const QList<QByteArray> parts = object.mid(at + key.size() + 1, 24).simplified().split(' ');
    bool ok = false;
    const int n = parts.value(0).toInt(&ok);
    return ok && parts.value(2).startsWith('R') ? n : -1;
}

} // namespace

namespace glyphfont {

// Returns a copy of the PDF in which the character maps of this process's fonts carry the real
// texts. An empty result means that the file is not laid out as expected, and the caller then
// keeps what it has. Since new maps differ in length, objects are copied one by one and the
// cross-reference table is rebuilt with their new offsets.
QByteArray withGlyphTexts(const QByteArray& pdf)
{
    const int startAt = pdf.lastIndexOf("startxref");
    if (startAt < 0)
        return QByteArray();
    bool ok = false;
    // The number after "startxref" is the offset of the cross-reference table; the 9 skips the
    // keyword itself.
    const int tableAt = pdf.mid(startAt + 9, 24).simplified().split(' ').value(0).toInt(&ok);
    if (!ok || tableAt <= 0 || tableAt >= startAt || !pdf.mid(tableAt).startsWith("xref"))
        return QByteArray();
    const int trailerAt = pdf.indexOf("trailer", tableAt);
    if (trailerAt < 0 || trailerAt > startAt)
        return QByteArray();
    // One section from object 0, as Qt writes it.
    const QList<QByteArray> lines = pdf.mid(tableAt, trailerAt - tableAt).split('\n');
    const QList<QByteArray> head = lines.value(1).simplified().split(' ');
    const int count = head.value(1).toInt(&ok);
    if (head.value(0) != "0" || !ok || count < 1 || lines.size() < count + 2)
        return QByteArray();
    QVector<PdfObject> objects;
    // Object 0 heads the list of free entries and has no body. Other free entries are skipped here
    // and copied unchanged into the new table.
    for (int n = 1; n < count; ++n) {
        const QList<QByteArray> entry = lines.at(2 + n).simplified().split(' ');
        if (entry.value(2) != "n")
            continue;
        const int at = entry.value(0).toInt(&ok);
        // The offset must lead to the header of this very object; otherwise the ranges cut below
        // would be wrong.
        if (!ok || at <= 0 || at >= tableAt || !pdf.mid(at, 32).startsWith(QByteArray::number(n) + " 0 obj"))
            return QByteArray();
        objects.append(PdfObject{n, at, 0});
    }
    // Objects need not lie in the file in number order. Sorted by position, each one ends where
    // the next begins, and the last at the table.
    std::sort(objects.begin(), objects.end(), [](const PdfObject& a, const PdfObject& b) { return a.start < b.start; });
    for (int i = 0; i < objects.size(); ++i)
        objects[i].end = i + 1 < objects.size() ? objects[i + 1].start : tableAt;

    // The character maps of our fonts: object number -> the font's texts.
    QHash<int, QHash<uint, QString>> maps;
    {
        QMutexLocker lock(&registryMutex);
        for (const PdfObject& o : qAsConst(objects)) {
            // The dictionary of a font object is short, so a prefix is enough and large streams
            // are not copied whole.
            const QByteArray object = pdf.mid(o.start, qMin(o.end - o.start, 4096));
            if (!object.contains("/Subtype /Type0"))
                continue;
            const auto texts = textMaps().constFind(nameAfter(object, "/BaseFont"));
            const int map = referenceAfter(object, "/ToUnicode");
            // The texts are copied out of the registry, so the lock can be released before the
            // rewriting starts.
            if (texts != textMaps().constEnd() && map > 0)
                maps.insert(map, texts.value());
        }
    }

    // Everything ahead of the first object, the file header included, is kept as it is.
    QByteArray out = pdf.left(objects.isEmpty() ? tableAt : objects.first().start);
    QHash<int, int> offsets;
    for (const PdfObject& o : qAsConst(objects)) {
        // Recorded in terms of the output, before the object is appended, since earlier maps may
        // have grown or shrunk.
        offsets.insert(o.number, out.size());
        QByteArray object = pdf.mid(o.start, o.end - o.start);
        auto texts = maps.constFind(o.number);
        if (texts != maps.constEnd()) {
            const int streamAt = object.indexOf("stream\n");
            const int streamEnd = object.lastIndexOf("endstream");
            // The map is read as plain text, so a stream with a filter cannot be handled and the
            // whole rewrite is given up.
            if (streamAt < 0 || streamEnd < streamAt || object.left(streamAt).contains("/Filter"))
                return QByteArray();
            const QByteArray cmap =
                writeCMap(readCMap(object.mid(streamAt + 7, streamEnd - streamAt - 7)), texts.value());
            // The object gets a new dictionary whose /Length states the new size directly. It
            // keeps its number, so references from the font remain valid.
            object = QByteArray::number(o.number) + " 0 obj\n<< /Length " + QByteArray::number(cmap.size())
                     + " >>\nstream\n" + cmap + "endstream\nendobj\n";
        }
        out += object;
    }
    const int newTable = out.size();
    out += "xref\n0 " + QByteArray::number(count) + "\n";
    for (int n = 0; n < count; ++n) {
        // Each entry must be exactly 20 bytes long, such as "0000000017 00000 n " and a line feed,
        // because readers compute an entry's place from its number.
        if (offsets.contains(n))
            out += QByteArray::number(offsets.value(n)).rightJustified(10, '0') + " 00000 n \n";
        else
            out += lines.at(2 + n).trimmed() + " \n";
    }
    // The trailer can be copied unchanged: object numbers and their count are the same as before.
    out += pdf.mid(trailerAt, startAt - trailerAt);
    out += "startxref\n" + QByteArray::number(newTable) + "\n%%EOF\n";
    return out;
}

// Rewrites the file in place and returns false when it cannot be read, has an unexpected layout or
// cannot be written. QSaveFile writes to a temporary file and replaces the original only in
// commit(), so after a failure the PDF is still as it was.
bool writeGlyphTexts(const QString& pdfFile)
{
    QFile in(pdfFile);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray rewritten = withGlyphTexts(in.readAll());
    // Closed before the file is replaced, since some platforms refuse to replace an open file.
    in.close();
    if (rewritten.isEmpty())
        return false;
    QSaveFile out(pdfFile);
    return out.open(QIODevice::WriteOnly) && out.write(rewritten) == rewritten.size() && out.commit();
}

} // namespace glyphfont
