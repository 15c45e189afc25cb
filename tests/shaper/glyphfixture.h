/*
 * Builds outline files as bytes in memory and offers them through the archive interfaces, so that
 * glyph sets can be loaded without a real package. Contours made of segments form an outline, and
 * outlineFile() writes a list of these in the binary layout the shaper reads. The bytes then go
 * into a FakeArchiveFolder under a name, by which find() returns them as a file.
 */
#pragma once
// Small glyph-set files made by the tests, and an archive folder that serves them.
#include "storage/archive/iarchive.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QPointF>
#include <QVector>

struct FixtureSegment {
    int type;
    QVector<QPointF> points;
};

struct FixtureContour {
    QPointF start;
    QVector<FixtureSegment> segments;
};

struct FixtureOutline {
    int number;
    QVector<FixtureContour> contours;
};

// An outline file as the shaper reads it: name field, header, records.
inline QByteArray outlineFile(const QVector<FixtureOutline>& outlines, int declaredCount = -1)
{
    // Fields follow each other without padding: 255 bytes of name, 65 bytes of header, then the
    // count at offset 320 and the first record at 324.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Coordinates take eight bytes each; without this setting the size would depend on the
    // stream's default precision.
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    QByteArray name(255, '\0');
    name[0] = 'T';
    // Raw writing keeps the name field at exactly 255 bytes, because the << operator would put a
    // length in front of a QByteArray.
    out.writeRawData(name.constData(), name.size());
    for (int i = 0; i < 11; ++i)
        out << qint32(i + 1);
    for (int i = 0; i < 4; ++i)
        out << qint16(0x1200 + i);
    for (int i = 0; i < 5; ++i)
        out << quint8(i);
    out << qint32(21) << qint32(22);
    // A declaredCount of zero or more replaces the true number, which makes files that promise
    // more or fewer outlines than they hold. The default of -1 writes the real count.
    out << qint32(declaredCount >= 0 ? declaredCount : outlines.size());
    for (const FixtureOutline& o : outlines) {
        // An outline takes 8 bytes, a contour 24, a segment 4 and a point 16. One square is thus 8
        // + 24 + 4 + 3 * 16 = 84 bytes.
        out << qint32(o.number) << qint32(o.contours.size());
        for (const FixtureContour& c : o.contours) {
            out << qint32(c.segments.size()) << qint32(0) << c.start.x() << c.start.y();
            for (const FixtureSegment& s : c.segments) {
                out << qint16(s.type) << quint16(s.points.size());
                for (const QPointF& p : s.points)
                    out << p.x() << p.y();
            }
        }
    }
    return bytes;
}

// A square of side `side` with its top-left corner at (x, y).
inline FixtureOutline squareOutline(int number, double x, double y, double side)
{
    // The start is the first corner and the single segment holds the other three. The edge back to
    // the start is not written, so it exists only if the reader closes the contour.
    return FixtureOutline{
        number,
        {FixtureContour{
            QPointF(x, y),
            {FixtureSegment{1, {QPointF(x + side, y), QPointF(x + side, y + side), QPointF(x, y + side)}}}}}};
}

class FakeArchiveFile : public IArchiveFile {
public:
    FakeArchiveFile(const QString& name, const QByteArray& content, bool readable = true)
        : fileName(name), content(content), readable(readable)
    {
    }
    QString name() const override { return fileName; }
    QString path() const override { return fileName; }
    qint64 size() const override { return content.size(); }
    // Extraction to a path always fails; the content can only be had through a device.
    bool extract(const QString&, QPointer<OperationProgress>) override { return false; }
    bool extract(QIODevice* device, QPointer<OperationProgress>) override
    {
        // An unreadable file writes nothing and reports failure, although size() still gives its
        // full length. A short write counts as failure too.
        return readable && device->write(content) == content.size();
    }

    QString fileName;
    QByteArray content;
    bool readable;
};

class FakeArchiveFolder : public IArchiveFolder {
public:
    void add(const QString& name, const QByteArray& content, bool readable = true)
    {
        // Adding a name a second time replaces the earlier entry.
        entries.insert(name, Ref<IArchiveFile>(new FakeArchiveFile(name, content, readable)));
    }
    QString name() const override { return QStringLiteral("shaper"); }
    QString path() const override { return QStringLiteral("shaper"); }
    Array<Ref<IArchiveFolder>> subFolders() const override { return Array<Ref<IArchiveFolder>>(0); }
    Array<Ref<IArchiveFile>> files() const override
    {
        Array<Ref<IArchiveFile>> a(entries.size());
        int i = 0;
        // The map is sorted, so files come out in order of name, not in the order they were added.
        for (const auto& f : entries)
            a[i++] = f;
        return a;
    }
    // The name must match exactly, including case; otherwise the result is a null Ref.
    Ref<IArchiveFile> find(const QString& name) const override { return entries.value(name); }
    bool extract(const QString&, QPointer<OperationProgress>) override { return false; }

    QMap<QString, Ref<IArchiveFile>> entries;
};
