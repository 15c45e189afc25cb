/*
 * Turns one glyph set into a binary outline file and a text map, both built in memory and returned
 * as bytes. The two are tied only by position: both walk the same QMap in ascending code order, so
 * the nth code listed belongs to the nth outline. A change of order in one must be made in the
 * other.
 */
#include "tools/shaperdata/setwriter.h"

#include <QDataStream>

namespace shaperdata {

QString outlineFileName(int id)
{
    // Id 5 gives "0005-sa5_2.pth": padded first, then plain.
    return QStringLiteral("%1-sa%2_2.pth").arg(id, 4, 10, QLatin1Char('0')).arg(id);
}

QString mapFileName(int id)
{
    return QStringLiteral("%1-sa%2_2.gmp").arg(id, 4, 10, QLatin1Char('0')).arg(id);
}

QByteArray outlineFileBytes(const GlyphSetData& set)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);

    // Fixed 255-byte field, low byte first: "201" becomes 32 00 30 00 31 00 in hex, the rest stays
    // zero.
    QByteArray name(255, '\0');
    const QString text = QString::number(set.id);
    for (int i = 0; i < text.size() && 2 * i + 1 < 253; ++i) {
        name[2 * i] = char(text.at(i).unicode() & 0xff);
        name[2 * i + 1] = char(text.at(i).unicode() >> 8);
    }
    // Raw, because operator<< would put a length before the bytes.
    out.writeRawData(name.constData(), name.size());
    for (int i = 0; i < 11; ++i)
        out << qint32(0);
    for (int i = 0; i < 4; ++i)
        out << qint16(0);
    for (int i = 0; i < 5; ++i)
        out << quint8(0);
    out << qint32(1000) << qint32(0); // em size, then a reserved value

    out << qint32(set.glyphs.size());
    int number = 0;
    for (auto it = set.glyphs.constBegin(); it != set.glyphs.constEnd(); ++it, ++number) {
        const Outline& o = it.value();
        // Codes 5, 6 and 9 are numbered 0, 1, 2 with a map.
        out << qint32(set.withMap ? number : it.key()) << qint32(o.contours.size());
        for (const Contour& c : o.contours) {
            out << qint32(c.segments.size()) << qint32(0) << c.start.x() << c.start.y();
            for (const Segment& s : c.segments) {
                out << qint16(s.type) << quint16(s.points.size());
                for (const QPointF& p : s.points)
                    out << p.x() << p.y();
            }
        }
    }
    return bytes;
}

QByteArray mapFileBytes(const GlyphSetData& set)
{
    // Runs of consecutive codes are written as ranges.
    QByteArray text;
    const QList<int> codes = set.glyphs.keys();
    for (int i = 0; i < codes.size();) {
        int j = i;
        // Codes 5, 6, 9 give the lines "5-6" and "9"; an empty set gives empty text.
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1)
            ++j;
        if (j > i)
            text += QByteArray::number(codes[i]) + '-' + QByteArray::number(codes[j]) + '\n';
        else
            text += QByteArray::number(codes[i]) + '\n';
        i = j + 1;
    }
    return text;
}

} // namespace shaperdata
