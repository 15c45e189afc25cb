// What each glyph of the glyph sets reads as, for the character maps of the
// print fonts: taken from the code table's own names (a record named "t/h/m-u"
// draws teh, hah and meem), the characters the word conversion gives each code,
// the narration words and the honorific formulas.
#include "shaper/codes/glyphcodetable.h"
#include "shaper/codes/glyphnametable.h"
#include "shaper/engine/glyphplacement.h"
#include "shaper/engine/shaperengine.h"
#include "shaper/glyphs/glyphset.h"
#include "shaper/renderer/zomelprocessor.h"

#include <QHash>
#include <QMutexLocker>
#include <QStringList>

#include <cmath>

namespace {

class CodeCharacters {
public:
    CodeCharacters(const RXZomelShaper::GlyphNameTable& names, const RXZomelShaper::WordConverter& converter)
        : names(names)
    {
        // Arabic first: a code that both an Arabic and a Latin character give
        // (the comma, the question mark) reads as the Arabic one.
        QVector<ushort> order;
        for (ushort u = 0x0600; u <= 0x06FF; ++u)
            order << u;
        for (ushort u = 0x20; u < 0x7F; ++u)
            order << u;
        for (ushort u = 0xA0; u <= 0xFF; ++u)
            order << u;
        for (ushort u : order) {
            const int code = converter.characterCode(QChar(u));
            if (code > 0 && !characters.contains(code))
                characters.insert(code, QString(QChar(u)));
        }
        for (int c = 1; c < names.codeName.size(); ++c)
            if (!names.codeName.at(c).isEmpty() && !byName.contains(names.codeName.at(c)))
                byName.insert(names.codeName.at(c), c);
    }

    // The characters of code c: its own, else those of the parts of its name
    // ("shadd/e" is shadda and fatha). Digits are drawn in their Arabic forms.
    QString ofCode(int c) const
    {
        QString text = characters.value(c);
        // The markup's own codes (digits, brackets) are named by their character.
        if (text.isEmpty() && c > 0 && c < names.codeName.size() && names.codeName.at(c).size() == 1)
            text = names.codeName.at(c);
        if (text.size() == 1 && text.at(0).unicode() >= '0' && text.at(0).unicode() <= '9')
            return QString(QChar(0x0660 + text.at(0).unicode() - '0'));
        if (!text.isEmpty() || c <= 0 || c >= names.codeName.size())
            return text;
        const QStringList parts = names.codeName.at(c).split(QLatin1Char('/'));
        if (parts.size() < 2)
            return QString();
        for (const QString& part : parts) {
            const QString one = characters.value(byName.value(part));
            if (one.isEmpty())
                return QString();
            text += one;
        }
        return text;
    }

    // The letters of a glyph record's name: its letters joined by "/", then the
    // form ("-u", "-i", "-m", "-f", or ".s"); a letter may be a kashida form
    // ("x-b") or a contextual one ("b.c"). Empty when a part is unknown.
    QString ofRecord(QString name) const
    {
        static const QStringList forms = {QStringLiteral("-u"), QStringLiteral("-i"), QStringLiteral("-m"),
                                          QStringLiteral("-f"), QStringLiteral(".s")};
        for (const QString& f : forms)
            if (name.endsWith(f)) {
                name.chop(2);
                break;
            }
        QString text;
        for (QString part : name.split(QLatin1Char('/'))) {
            if (part.startsWith(QLatin1String("x-")))
                part.remove(0, 2);
            if (part.endsWith(QLatin1String(".c")))
                part.chop(2);
            if (part == QLatin1String("tatw")) {
                text += QChar(0x0640);
                continue;
            }
            if (part == QLatin1String("tatw-alef")) {
                text += QChar(0x0640);
                text += QChar(0x0670);
                continue;
            }
            int code = byName.value(part + QStringLiteral("-u"));
            if (code == 0)
                code = byName.value(part);
            const QString one = ofCode(code);
            if (one.isEmpty())
                return QString();
            text += one;
        }
        return text;
    }

private:
    const RXZomelShaper::GlyphNameTable& names;
    QHash<int, QString> characters;
    QHash<QString, int> byName;
};

void add(QHash<int, QVector<GlyphText>>* out, RXZomelShaper::GlyphRef at, int info, const QVector<GlyphDot>& dots,
         const QString& text, int advance, float textScale = 1, const QVector<int>& stretches = {})
{
    if (text.isEmpty())
        return;
    GlyphText t;
    t.glyph = at.glyph;
    t.info = info;
    t.dots = dots;
    t.text = text;
    t.advance = advance;
    t.textScale = textScale;
    t.stretches = stretches;
    (*out)[at.set].append(t);
}

int tableWidth(const int* table, int n)
{
    return n >= 0 && n <= 300 ? table[n] : 0;
}

} // namespace

QHash<int, QVector<GlyphText>> ZomelProcessor::glyphTexts()
{
    QHash<int, QVector<GlyphText>> out;
    if (codeTable.isNull() || converter.isNull() || engine.isNull() || codeTable->nameTable().isNull())
        return out;
    const RXZomelShaper::GlyphNameTable& names = *codeTable->nameTable();
    const CodeCharacters characters(names, *converter);

    engine->ensureInitialized();
    // What the layout may leave between a letter and the one before it: a
    // kashida, or the glyph word's "space" (0.0353 of the size).
    QVector<int> kashidas = {35};
    for (float length : engine->kashidaLengths)
        if (length > 0)
            kashidas << int(std::lround(length));
    // Letters with the dots the layout draws after them (slots 1 to 3).
    for (int i = 1; i <= names.glyphCount && i < names.glyphCode.size(); ++i) {
        const int code = names.glyphCode.at(i);
        if (code <= 0)
            continue;
        QVector<GlyphDot> dots;
        const int slotCount = qMin(names.glyphSlots.at(i), 3);
        for (int j = 1; j <= slotCount; ++j) {
            const int dot = names.dotCode[j].at(i);
            if (dot <= 0)
                continue;
            const RXZomelShaper::GlyphRef d = RXZomelShaper::markGlyph(dot);
            dots.append(GlyphDot{d.set, d.glyph, names.dotY[j].at(i) > 0});
        }
        add(&out, RXZomelShaper::letterGlyph(code), 1, dots, characters.ofRecord(names.glyphName.at(i)),
            names.glyphWidth.at(i), 1, kashidas);
    }
    // Spacing codes are drawn as letters, marks on their letter.
    for (int c = 1; c < names.codeKind.size() && c < names.codeGlyph.size(); ++c) {
        const int kind = names.codeKind.at(c), glyph = names.codeGlyph.at(c);
        if (glyph <= 0)
            continue;
        if (kind == 1)
            add(&out, RXZomelShaper::letterGlyph(glyph), 1, {}, characters.ofCode(c), names.codeWidth.at(c));
        else if (kind >= 11)
            add(&out, RXZomelShaper::markGlyph(glyph), 4, {}, characters.ofCode(c), 0);
    }
    // The narration word k is glyph k + 1 of set 204 (its dots in set 205),
    // drawn at twice the size of the words around it with twice the advance k.
    for (auto it = narrationWords.constBegin(); it != narrationWords.constEnd(); ++it)
        add(&out, RXZomelShaper::GlyphRef{204, it.value() + 1}, 1, {}, it.key(),
            tableWidth(engine->widths204, it.value()), 0.5f);
    // The honorifics: a formula's code is its glyph in set 303 plus 300.
    ensureHonorifics();
    QMutexLocker lock(&cacheMutex);
    for (int i = 0; i < honorificCodes.size(); ++i)
        add(&out, RXZomelShaper::GlyphRef{303, honorificCodes.at(i) - 300}, 1, {}, honorificFormulas.at(i),
            tableWidth(engine->widths303, honorificCodes.at(i) - 300));
    // The eulogy is one character of its own; its letters would stand closer
    // than readers tell apart from a letter printed twice.
    add(&out, RXZomelShaper::GlyphRef{303, 230}, 1, {}, QString(QChar(0xFDFA)), tableWidth(engine->widths303, 230));
    return out;
}
