#include "shaper/glyphs/glyphset.h"

#include <climits>

#include "storage/archive/iarchive.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QPainterPath>
#include <QTextStream>

#include <algorithm>

namespace {

// Smallest byte sizes of the records, to bound every count by the bytes left.
const qint64 outlineHeaderBytes = 8;
const qint64 contourHeaderBytes = 24;
const qint64 segmentHeaderBytes = 4;
const qint64 pointBytes = 16;
const int nameFieldBytes = 255;

bool fits(QDataStream& in, qint64 count, qint64 unit)
{
    return count >= 0 && in.status() == QDataStream::Ok && count * unit <= in.device()->bytesAvailable();
}

double toFloatPrecision(double v)
{
    return double(float(v));
}

} // namespace

GlyphSet::GlyphSet(int id, const QString& name, float scale) : id(id), name(name), scale(scale) {}

GlyphSet::GlyphSet(int id, const QString& name, const QString& outlinePath, const QString& mapPath)
    : id(id), name(name), scale(1000.0f)
{
    QFile outlineFile(outlinePath);
    if (outlineFile.open(QIODevice::ReadOnly)) {
        QDataStream in(&outlineFile);
        readOutlines(in);
    }
    QFile mapFile(mapPath);
    if (!mapPath.isEmpty() && mapFile.open(QIODevice::ReadOnly)) {
        QTextStream in(&mapFile);
        in.setCodec("UTF-8");
        if (!readGlyphMap(in))
            loaded = false;
    } else {
        useIdentityMap();
    }
}

bool GlyphSet::readOutlines(QDataStream& in)
{
    glyphMap.clear();
    outlines.clear();
    count = 0;
    loaded = false;
    font = GlyphFont();
    fontBuilt = false;
    in.setVersion(QDataStream::Qt_4_6);
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    if (!in.device() || in.skipRawData(nameFieldBytes) != nameFieldBytes)
        return false;
    for (qint32& v : header1to11)
        in >> v;
    for (quint8& v : header12to15) {
        qint16 wide = 0;
        in >> wide;
        v = quint8(wide & 0xff);
    }
    for (quint8& v : header16to20)
        in >> v;
    in >> header21 >> header22;
    qint32 outlineTotal = 0;
    in >> outlineTotal;
    if (!fits(in, outlineTotal, outlineHeaderBytes))
        return false;

    QHash<int, Ref<GlyphOutline>> read;
    for (qint32 i = 0; i < outlineTotal; ++i) {
        qint32 number = 0, contourCount = 0;
        in >> number >> contourCount;
        if (!fits(in, contourCount, contourHeaderBytes))
            return false;
        Ref<GlyphOutline> outline(new GlyphOutline);
        outline->id = number;
        for (qint32 c = 0; c < contourCount; ++c) {
            OutlineContour contour;
            qint32 segmentCount = 0;
            in >> segmentCount >> contour.reserved >> contour.startX >> contour.startY;
            if (!fits(in, segmentCount, segmentHeaderBytes))
                return false;
            contour.startX = toFloatPrecision(contour.startX);
            contour.startY = toFloatPrecision(contour.startY);
            for (qint32 s = 0; s < segmentCount; ++s) {
                OutlineSegment segment;
                quint16 pointCount = 0;
                in >> segment.type >> pointCount;
                if (!fits(in, pointCount, pointBytes))
                    return false;
                segment.points.reserve(pointCount);
                for (int p = 0; p < pointCount; ++p) {
                    double x = 0, y = 0;
                    in >> x >> y;
                    segment.points.append(qMakePair(toFloatPrecision(x), toFloatPrecision(y)));
                }
                contour.segments.append(segment);
            }
            outline->contours.append(contour);
        }
        if (in.status() != QDataStream::Ok)
            return false;
        read.insert(number, outline); // a repeated number replaces the earlier record
    }
    outlines = read;
    count = outlineTotal;
    loaded = true;
    return true;
}

namespace {
// A code of a map line: ASCII digits only, no sign, within an int.
bool readCode(const QString& text, qint64* code)
{
    if (text.isEmpty() || text.size() > 10)
        return false;
    qint64 v = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    if (v > INT_MAX)
        return false;
    *code = v;
    return true;
}
} // namespace

bool GlyphSet::readGlyphMap(QTextStream& in)
{
    glyphMap.clear();
    font = GlyphFont();
    fontBuilt = false;
    mapProblem.clear();
    QHash<int, int> map;
    qint64 entry = 0;
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty())
            continue;
        // "N" or "N-M", N <= M. Anything else ("-5-3", "300000000-0") is
        // damage, not an empty range.
        const QStringList parts = line.split(QLatin1Char('-'));
        qint64 first = 0;
        qint64 last = 0;
        const bool ok = parts.size() <= 2 && readCode(parts.at(0).trimmed(), &first)
                        && (parts.size() == 1 ? (last = first, true) : readCode(parts.at(1).trimmed(), &last))
                        && first <= last;
        if (!ok) {
            mapProblem = QStringLiteral("glyph map of set %1, line %2: \"%3\" is no range of codes")
                             .arg(id)
                             .arg(lineNumber)
                             .arg(line);
            return false;
        }
        // Entry k names outline k, so a map with more entries than a set can
        // have outlines is damaged; checked before the range is walked.
        if (entry + (last - first + 1) > maxGlyphMapEntries) {
            mapProblem = QStringLiteral("glyph map of set %1, line %2: more than %3 entries")
                             .arg(id)
                             .arg(lineNumber)
                             .arg(maxGlyphMapEntries);
            return false;
        }
        for (qint64 code = first; code <= last; ++code)
            map.insert(int(code), int(entry++));
    }
    glyphMap = map;
    return true;
}

void GlyphSet::useIdentityMap()
{
    glyphMap.clear();
    font = GlyphFont();
    fontBuilt = false;
    for (auto it = outlines.constBegin(); it != outlines.constEnd(); ++it)
        glyphMap.insert(it.key(), it.key());
}

void GlyphSet::addOutline(const GlyphOutline& outline)
{
    if (!outlines.contains(outline.id))
        ++count;
    outlines.insert(outline.id, Ref<GlyphOutline>(new GlyphOutline(outline)));
    glyphMap.insert(outline.id, outline.id);
    loaded = true;
    font = GlyphFont();
    fontBuilt = false;
}

void GlyphSet::appendGlyph(QPainterPath& path, int glyph, float x, float y, float scaleX, float scaleY) const
{
    if (outlines.isEmpty())
        return;
    auto mapped = glyphMap.constFind(glyph);
    if (mapped == glyphMap.constEnd())
        return;
    auto found = outlines.constFind(mapped.value());
    if (found == outlines.constEnd())
        return;
    const double sx = scaleX / scale;
    const double sy = scaleY / scale;
    for (const OutlineContour& contour : found.value()->contours) {
        path.moveTo(x + sx * contour.startX, y + sy * contour.startY);
        for (const OutlineSegment& segment : contour.segments) {
            const auto& p = segment.points;
            if (segment.type == 1) {
                for (const auto& pt : p)
                    path.lineTo(x + sx * pt.first, y + sy * pt.second);
            } else if (segment.type == 3 && p.size() == 3) {
                path.cubicTo(x + sx * p[0].first, y + sy * p[0].second, x + sx * p[1].first, y + sy * p[1].second,
                             x + sx * p[2].first, y + sy * p[2].second);
            }
        }
        path.closeSubpath();
    }
}

GlyphFont GlyphSet::printFont() const
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (!fontBuilt) {
        font = GlyphFont::build(*this);
        fontBuilt = true;
    }
    return font;
}

void GlyphSet::setGlyphTexts(const QVector<GlyphText>& glyphTexts)
{
    texts = glyphTexts;
    font = GlyphFont();
    fontBuilt = false;
}

GlyphSetRegistry::GlyphSetRegistry(const Ref<IArchiveFolder>& folder) : folder(folder) {}

void GlyphSetRegistry::setGlyphTexts(const QHash<int, QVector<GlyphText>>& glyphTexts)
{
    QMutexLocker locker(&lock);
    texts = glyphTexts;
}

QString GlyphSetRegistry::outlineFileName(int id, const QString& name)
{
    return QStringLiteral("%1-sa%2_2.pth").arg(id, 4, 10, QLatin1Char('0')).arg(name);
}

QString GlyphSetRegistry::mapFileName(int id, const QString& name)
{
    return QStringLiteral("%1-sa%2_2.gmp").arg(id, 4, 10, QLatin1Char('0')).arg(name);
}

static bool extractEntry(const Ref<IArchiveFolder>& folder, const QString& name, QBuffer& buffer)
{
    Ref<IArchiveFile> file = folder->find(name);
    if (file.isNull())
        return false;
    if (!buffer.open(QIODevice::ReadWrite) || !file->extract(&buffer, QPointer<OperationProgress>()))
        return false;
    return buffer.seek(0);
}

Ref<GlyphSet> GlyphSetRegistry::load(int id, const QString& name, bool withMap, QString* why) const
{
    const QString outlineName = outlineFileName(id, name);
    const QString mapName = mapFileName(id, name);

    Ref<GlyphSet> set;
    if (!folder.isNull()) {
        QBuffer outlineBuffer, mapBuffer;
        if (!extractEntry(folder, outlineName, outlineBuffer))
            return Ref<GlyphSet>();
        if (withMap && !extractEntry(folder, mapName, mapBuffer))
            return Ref<GlyphSet>();
        set = Ref<GlyphSet>(new GlyphSet(id, name, 1000.0f));
        QDataStream in(&outlineBuffer);
        if (!set->readOutlines(in))
            return Ref<GlyphSet>();
        if (withMap) {
            QTextStream mapIn(&mapBuffer);
            mapIn.setCodec("UTF-8");
            if (!set->readGlyphMap(mapIn)) {
                *why = set->mapError();
                return Ref<GlyphSet>();
            }
        } else {
            set->useIdentityMap();
        }
        set->setGlyphTexts(texts.value(id));
    } else {
        const QDir dir(baseDirectory);
        const QString outlinePath = dir.filePath(outlineName);
        const QString mapPath = withMap ? dir.filePath(mapName) : QString();
        if (!QFile::exists(outlinePath) || (withMap && !QFile::exists(mapPath)))
            return Ref<GlyphSet>();
        set = Ref<GlyphSet>(new GlyphSet(id, name, outlinePath, mapPath));
        if (!set->isLoaded()) {
            *why = set->mapError();
            return Ref<GlyphSet>();
        }
        set->setGlyphTexts(texts.value(id));
    }
    return set;
}

bool GlyphSetRegistry::registerGlyphSet(int id, const QString& name, bool withMap)
{
    QMutexLocker locker(&lock);
    problem.clear();
    if (sets.contains(id) || pending.contains(id))
        return false;
    const Ref<GlyphSet> set = load(id, name, withMap, &problem);
    if (set.isNull())
        return false;
    sets.insert(id, set);
    return true;
}

bool GlyphSetRegistry::registerGlyphSetOnUse(int id, const QString& name, bool withMap)
{
    QMutexLocker locker(&lock);
    problem.clear();
    if (sets.contains(id) || pending.contains(id))
        return false;
    pending.insert(id, {name, withMap});
    pendingCount.fetch_add(1);
    return true;
}

void GlyphSetRegistry::resolve(int id) const
{
    const QList<int> ids = id < 0 ? pending.keys() : QList<int>{id};
    for (int k : ids) {
        const auto it = pending.constFind(k);
        if (it == pending.constEnd())
            continue;
        const Pending p = it.value();
        QString why;
        const Ref<GlyphSet> set = load(k, p.name, p.withMap, &why);
        if (!set.isNull())
            sets.insert(k, set);
        else if (!why.isEmpty())
            problem = why;
        pending.remove(k);
        // Released after the insert: a reader that sees no set pending sees it.
        pendingCount.fetch_sub(1, std::memory_order_release);
    }
}

Ref<GlyphSet> GlyphSetRegistry::glyphSet(int id) const
{
    if (pendingCount.load(std::memory_order_acquire) == 0)
        return sets.value(id);
    QMutexLocker locker(&lock);
    resolve(id);
    return sets.value(id);
}

bool GlyphSetRegistry::contains(int id) const
{
    return !glyphSet(id).isNull();
}

QList<int> GlyphSetRegistry::setIds() const
{
    QList<int> ids;
    if (pendingCount.load(std::memory_order_acquire) == 0) {
        ids = sets.keys();
    } else {
        QMutexLocker locker(&lock);
        resolve(-1);
        ids = sets.keys();
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString GlyphSetRegistry::lastError() const
{
    QMutexLocker locker(&lock);
    return problem;
}
