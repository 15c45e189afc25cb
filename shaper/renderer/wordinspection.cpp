#include "shaper/renderer/wordinspection.h"

#include "shaper/codes/glyphcodetable.h"
#include "shaper/engine/glyphplacement.h"
#include "shaper/renderer/zomelprocessor.h"

#include <QStringList>

#include <cmath>

namespace {

const int markInfo = 4;
const int dotInfo = 2;

double distanceOutside(const QRectF& ink, const QRectF& box)
{
    return qMax(qMax(box.left() - ink.left(), ink.right() - box.right()),
                qMax(box.top() - ink.top(), ink.bottom() - box.bottom()));
}

} // namespace

WordInspection inspectWord(ZomelProcessor& renderer, const QString& glyphWord, int pointSize)
{
    WordInspection r;
    r.glyphWord = glyphWord;
    const int s = ZomelProcessor::scaledSize(pointSize);
    r.commands = renderer.shapeWord(glyphWord, float(s), RXZomelShaper::CmykColor(), &r.width);
    r.box = QRectF(0, 0, int(r.width * 1.14f), int(float(s) * 1.98f));
    r.origin = QPointF(r.width * 1.07f, float(s) * 1.35f);
    r.ink = glyphCommandInk(r.commands, renderer.glyphSets, float(r.origin.x()), float(r.origin.y()));
    // A letter that reaches past the cut (the tails of the meem pairs) grows the
    // word's image, and with it the room for a vowel hung on it, over or under
    // it, where the font hangs one: a vowel's height, 0.2 em.
    const double vowelRoom = 0.2 * s;
    for (const GlyphInk& g : r.ink) {
        if (g.info == markInfo || g.info == dotInfo || g.set == 0)
            continue;
        r.box.setTop(qMin(r.box.top(), g.ink.top() - vowelRoom));
        r.box.setBottom(qMax(r.box.bottom(), g.ink.bottom() + vowelRoom));
    }
    // The high signs hang where the font hangs them, over the vowels' line and
    // past the cut of a word image: the image grows to its ink, and so does the
    // room of the word.
    if (!renderer.codeTable.isNull()) {
        const Ref<RXZomelShaper::GlyphNameTable> t = renderer.codeTable->nameTable();
        for (const GlyphInk& g : r.ink) {
            if (g.info != markInfo)
                continue;
            for (int c = 1; c <= 255; ++c) {
                const RXZomelShaper::GlyphRef at = RXZomelShaper::markGlyph(t->codeGlyph[c]);
                if (t->codeKind[c] >= 11 && t->codeHang[c] > 0 && at.set == g.set && at.glyph == g.glyph) {
                    r.box.setTop(qMin(r.box.top(), g.ink.top()));
                    break;
                }
            }
        }
    }
    // The font's madda and hamza overhang a word-initial alef by a few hundredths
    // of an em, as the font itself draws them; the word image grows to hold them.
    const double tolerance = 0.1 * s;
    for (const GlyphInk& g : r.ink) {
        if (g.info == markInfo)
            ++r.marksPlaced;
        if (g.info != markInfo && g.info != dotInfo)
            continue;
        const double d = distanceOutside(g.ink, r.box);
        r.overhang = qMax(r.overhang, d);
        if (d > tolerance || !r.box.contains(g.ink.center()))
            ++r.outside;
    }
    if (!renderer.codeTable.isNull()) {
        const Ref<RXZomelShaper::GlyphNameTable> t = renderer.codeTable->nameTable();
        for (QString token : glyphWord.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (token.startsWith(QLatin1Char('!')))
                token.remove(0, 1);
            for (int c = 1; c <= 255; ++c)
                if (t->codeKind[c] >= 11 && t->codeName[c] == token) {
                    ++r.marksWanted;
                    break;
                }
        }
    }
    return r;
}

QString WordInspection::positions(const ZomelProcessor& renderer, int scaledSize) const
{
    QStringList out;
    const Ref<RXZomelShaper::GlyphNameTable> t =
        renderer.codeTable.isNull() ? Ref<RXZomelShaper::GlyphNameTable>() : renderer.codeTable->nameTable();
    auto nameOf = [&](const GlyphInk& g) {
        if (!t.isNull()) {
            for (int i = 1; i <= t->glyphCount; ++i) {
                const RXZomelShaper::GlyphRef at = RXZomelShaper::letterGlyph(t->glyphCode.at(i));
                if (g.info != markInfo && g.info != dotInfo && at.set == g.set && at.glyph == g.glyph)
                    return t->glyphName.at(i);
            }
            for (int c = 1; c <= 255; ++c) {
                const RXZomelShaper::GlyphRef at = RXZomelShaper::markGlyph(t->codeGlyph[c]);
                if (g.info == markInfo && t->codeKind[c] >= 11 && at.set == g.set && at.glyph == g.glyph)
                    return t->codeName[c];
            }
        }
        return QStringLiteral("%1/%2").arg(g.set).arg(g.glyph);
    };
    const double em = scaledSize > 0 ? scaledSize / 100.0 : 1;
    for (const GlyphInk& g : ink) {
        if (g.set == 0)
            continue; // kashida strokes
        const QPointF c = g.ink.center() - origin;
        out << QStringLiteral("%1@%2,%3").arg(nameOf(g)).arg(std::lround(c.x() / em)).arg(std::lround(c.y() / em));
    }
    return out.join(QLatin1Char('|'));
}
