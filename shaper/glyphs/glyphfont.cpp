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
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Big-endian writer over a byte array.
class Writer {
public:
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

struct FontPoint {
    int x = 0;
    int y = 0;
    bool onCurve = true;
};

struct Glyph {
    QVector<QVector<FontPoint>> contours;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int pointCount = 0;
    bool empty() const { return contours.isEmpty(); }
};

// Largest distance between a cubic and the single quadratic that replaces it
// in font units; the writer's own split limit is three times this.
const double quadraticTolerance = 0.25;

class ContourBuilder {
public:
    explicit ContourBuilder(QVector<FontPoint>* out) : out(out) {}

    void onCurve(const QPointF& p) { append(p, true); }

    void cubic(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3, int depth = 0)
    {
        const QPointF d = p3 - 3 * c2 + 3 * c1 - p0;
        const double error = std::sqrt(d.x() * d.x() + d.y() * d.y()) * std::sqrt(3.0) / 36.0;
        if (error <= quadraticTolerance || depth >= 10) {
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
        if (points.size() < 3)
            continue;
        g.contours.append(points);
    }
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

bool fitsShort(const Glyph& g)
{
    return g.xMin >= SHRT_MIN && g.xMax <= SHRT_MAX && g.yMin >= SHRT_MIN && g.yMax <= SHRT_MAX;
}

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
        end += c.size();
        w.u16(quint16(end));
    }
    w.u16(0); // no instructions
    // Flags: on-curve or not; every coordinate a signed 16-bit delta.
    for (const auto& c : g.contours)
        for (const FontPoint& p : c)
            w.u8(p.onCurve ? 1 : 0);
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

QByteArray cmapTable(int glyphCount)
{
    const int mapped = qMin(glyphCount, codeCount);
    QVector<quint16> starts, ends;
    QVector<qint16> deltas;
    if (mapped > 0) {
        starts << firstCode;
        ends << quint16(firstCode + mapped - 1);
        deltas << qint16(quint16(1 - firstCode)); // code firstCode is glyph 1
    }
    starts << 0xFFFF;
    ends << 0xFFFF;
    deltas << 1;
    const int segments = starts.size();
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
    w.u32(12);
    return out + sub;
}

} // namespace

namespace glyphfont {

FontData trueType(const GlyphSet& set, QString* familyOut)
{
    FontData result;
    // Glyph 0 stays empty (the missing glyph); the outlines follow in number order.
    QList<int> numbers = set.outlineTable().keys();
    std::sort(numbers.begin(), numbers.end());
    if (numbers.size() > 65534)
        numbers = numbers.mid(0, 65534);
    QVector<Glyph> glyphs;
    glyphs.append(Glyph());
    QHash<int, quint32> byOutline;
    for (int n : numbers) {
        Glyph g = convert(*set.outlineTable().value(n), set.designScale());
        if (!fitsShort(g))
            g = Glyph(); // far outside any em: left out, and drawn as an outline
        byOutline.insert(n, quint32(glyphs.size()));
        glyphs.append(g);
    }
    for (auto it = set.glyphMapping().constBegin(); it != set.glyphMapping().constEnd(); ++it) {
        const quint32 index = byOutline.value(it.value(), 0);
        if (index > 0 && !glyphs.at(int(index)).empty())
            result.glyphs.insert(it.key(), index);
    }

    QByteArray glyf, loca;
    Writer locaWriter(&loca);
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0, maxPoints = 0, maxContours = 0, maxAdvance = 0;
    bool any = false;
    QByteArray hmtx;
    Writer hm(&hmtx);
    for (const Glyph& g : glyphs) {
        locaWriter.u32(quint32(glyf.size()));
        glyf += glyphRecord(g);
        const int advance = g.empty() ? 0 : qMax(0, g.xMax);
        hm.u16(quint16(advance));
        hm.i16(qint16(g.empty() ? 0 : g.xMin));
        maxAdvance = qMax(maxAdvance, advance);
        if (g.empty())
            continue;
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
    locaWriter.u32(quint32(glyf.size()));

    const QByteArray key = QCryptographicHash::hash(glyf, QCryptographicHash::Sha1).toHex().left(12);
    result.family = QStringLiteral("ZVN Glyphs %1 %2").arg(set.setId()).arg(QString::fromLatin1(key));
    const QString postscript = QStringLiteral("ZVNGlyphs%1-%2").arg(set.setId()).arg(QString::fromLatin1(key));
    if (familyOut)
        *familyOut = result.family;

    const int glyphCount = glyphs.size();
    QByteArray head;
    {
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
        w.u16(quint16(firstCode + qMax(0, qMin(glyphCount - 1, codeCount) - 1)));
        w.i16(qint16(unitsPerEm));
        w.i16(qint16(-unitsPerEm / 2));
        w.i16(0);
        w.u16(quint16(qMax(yMax, 0)));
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
    const quint32 adjust = 0xB1B0AFBA - checksum(font);
    for (int i = 0; i < 4; ++i)
        font[headOffset + 8 + i] = char((adjust >> (24 - 8 * i)) & 0xff);
    result.bytes = font;
    return result;
}

} // namespace glyphfont

bool GlyphFont::index(int glyph, quint32* out) const
{
    auto it = glyphs.constFind(glyph);
    if (it == glyphs.constEnd())
        return false;
    *out = it.value();
    return true;
}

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

QMutex registryMutex;

// Fonts registered in this process, by family (which names their outlines).
QHash<QString, QRawFont>& registered()
{
    static QHash<QString, QRawFont> fonts;
    return fonts;
}

QTemporaryDir& fontFolder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

GlyphFont GlyphFont::build(const GlyphSet& set)
{
    GlyphFont font;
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
        file.close();
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(data.family))
            return font;
        QFont qfont(data.family);
        qfont.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
        qfont.setHintingPreference(QFont::PreferNoHinting);
        qfont.setPixelSize(100);
        base = QRawFont::fromFont(qfont);
        if (!base.isValid() || base.familyName() != data.family)
            return font;
        registered().insert(data.family, base);
    }
    font.base = base;
    font.glyphs = data.glyphs;
    font.sizes = QSharedPointer<Sizes>(new Sizes);
    return font;
}
