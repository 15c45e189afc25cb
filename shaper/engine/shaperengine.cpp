/*
 * Holds the tables the layout looks things up in, and the small text helpers around it. A
 * constructor only keeps the name table; ensureInitialized then builds the lookups, widths, names
 * and colours once, and until it has run the width tables hold no defined values. shape passes its
 * word on to layoutText with fixed mark scales. The free functions at the end work on their
 * arguments alone and need no tables.
 */
#include "shaper/engine/shaperengine.h"

#include "shaper/codes/glyphcodetable.h"
#include "shaper/codes/glyphnametable.h"

#include <QStringList>

#include <cstring>

namespace RXZomelShaper {

#include "shaper/engine/glyphwidths.inc"

const QString defaultColorSpec = QStringLiteral("0 0 0 1");

// A null code table leaves nameTable null; fillTables then skips the name lookups, and glyphNamed
// and codeNamed answer 0 for any token.
ShaperEngine::ShaperEngine(Ref<GlyphCodeTable> codes)
{
    if (codes.get())
        nameTable = codes->nameTable();
}

ShaperEngine::ShaperEngine(Ref<GlyphNameTable> names) : nameTable(names) {}

ShaperEngine::~ShaperEngine() {}

void ShaperEngine::ensureInitialized()
{
    // The acquire here pairs with the release below: a thread that sees true also sees the filled
    // tables. Threads that arrive earlier wait in call_once until the filling is done.
    if (initialized.load(std::memory_order_acquire))
        return;
    std::call_once(initOnce, [this] {
        fillTables();
        initialized.store(true, std::memory_order_release);
    });
}

void ShaperEngine::fillTables()
{
    if (nameTable.get()) {
        const GlyphNameTable& t = *nameTable;
        // Runs downwards because insert replaces an earlier entry: a name held by records 5 and 9
        // ends up as 5. Record 0 is left out, as 0 means not found.
        for (int i = t.glyphCount; i >= 1; --i)
            if (!t.glyphName.at(i).isEmpty())
                glyphIndex.insert(t.glyphName.at(i), i);
        for (int c = 255; c >= 1; --c)
            if (!t.codeName.at(c).isEmpty())
                codeIndex.insert(t.codeName.at(c), c);
    }
    // Shorthand and expansion share an index; entry 0 of both stays empty.
    gapShorthands[1] = QStringLiteral("+v");
    gapShorthands[2] = QStringLiteral("+h");
    gapShorthands[3] = QStringLiteral("+g");
    gapExpansions[1] = QStringLiteral("vg");
    gapExpansions[2] = QStringLiteral("vg vg");
    gapExpansions[3] = QStringLiteral("vg vg vg vg");

    kashidaNames[0] = QStringLiteral("x-kash-s");
    kashidaNames[1] = QStringLiteral("kash-s");
    kashidaNames[2] = QStringLiteral("kash-m");
    kashidaNames[3] = QStringLiteral("kash-l");
    // In the order of kashidaNames, so a name's index also finds its length.
    const float lengths[4] = {95, 190, 380, 570};
    std::memcpy(kashidaLengths, lengths, sizeof lengths);

    // The advances come from the glyph plan that also wrote the outlines.
    std::memcpy(widths302, generatedWidths302, sizeof widths302);
    // The byte count comes from the destination, so each generated table must hold at least 301
    // entries.
    std::memcpy(widths303, generatedWidths303, sizeof widths303);
    std::memcpy(widths204, generatedWidths204, sizeof widths204);
    std::memcpy(widths390, generatedWidths390, sizeof widths390);

    // Background pieces behind framed words; the package carries none of the
    // 1..114 row, so only the separately sized pieces have entries.
    std::memset(widths303Background, 0, sizeof widths303Background);
    widths303Background[130] = widths303Background[132] = widths303Background[135] = widths303Background[138] = 1155;
    widths303Background[137] = 1298;
    widths303Background[142] = 1241;
    widths303Background[143] = 1258;

    const int medallions[7] = {1408, 1588, 1768, 1946, 2135, 2306, 2486};
    std::memcpy(medallionWidths, medallions, sizeof medallions);
    verseMarkWidths[0] = verseMarkWidths[1] = 848;
    for (int k = 0; k < 9; ++k) {
        // Both rows count down: 187 to 179 here, 197 to 189 in the next.
        medallionGlyphs[0][k] = 187 - k;
        medallionGlyphs[1][k] = 197 - k;
    }

    colorKeyPrefix = QStringLiteral("System::Composite");
    firstColorKey = colorKeyPrefix + QStringLiteral("::vm2::FirstColor");
    secondColorKey = colorKeyPrefix + QStringLiteral("::vm2::SecondColor");
    numberScale = 0.57692f;
    layerCount = 2;
    halfScale = 0.5f;

    fallbackColors[0] = QStringLiteral(" 0 1 0 0 ");
    for (int i = 1; i < 5; ++i)
        fallbackColors[i] = QStringLiteral(" 0 0 0 1 ");
    fallbackColors[5] = QStringLiteral(" 0 0 0 0.65 ");
    fallbackColors[6] = QStringLiteral(" 0 0 0 1 ");
}

Array<float> ShaperEngine::shape(IEnvironment* env, QString glyphWord, int size, int* width, CmykColor colour)
{
    return layoutText(env, glyphWord, size, width, colour, 0.75f, 0.65f);
}

// The layout runs right to left, so the digits and the dash-separated groups are reversed to read
// correctly, while parts between slashes keep their order. 12-34/56 becomes "4 3 - 2 1 / 6 5",
// which shows as 56/12-34. Empty parts and groups are dropped together with their separators.
QString ShaperEngine::numberToGlyphWord(const QString& number)
{
    QStringList parts;
    for (const QString& part : number.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QStringList segments = part.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        QStringList reversed;
        for (int i = segments.size() - 1; i >= 0; --i) {
            QString s = segments.at(i);
            std::reverse(s.begin(), s.end());
            reversed << s;
        }
        parts << reversed.join(QLatin1Char('-'));
    }
    return spaceOutCharacters(parts.join(QLatin1Char('/')));
}

// Works on UTF-16 units and treats a blank like any other character: "ab" gives "a b", and an
// empty text stays empty.
QString ShaperEngine::spaceOutCharacters(const QString& s)
{
    QString out;
    out.reserve(s.size() * 2);
    for (int i = 0; i < s.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(' ');
        out += s.at(i);
    }
    return out;
}

int checkArgument(const QString& text, const QString& allowed)
{
    for (const QChar c : text)
        if (allowed.contains(c))
            return 0;
    // The added 1 keeps an empty text apart from a match: "abc" without a match gives 4, an empty
    // text 1.
    return text.size() + 1;
}

bool parseCmykString(CmykColor& colour, const QString& text)
{
    // Empty parts are kept so that stray blanks count: " 0 0 0 1 " splits into six parts and is
    // refused, and callers have to trim first.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    // Collected here first, so a bad fourth number cannot leave the colour half changed.
    float v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).toFloat(&ok);
        if (!ok)
            return false;
    }
    colour.cyan = v[0];
    colour.magenta = v[1];
    colour.yellow = v[2];
    colour.black = v[3];
    return true;
}

QString replaceAll(const QString& text, const QString& before, const QString& after)
{
    // An empty search text would match at the same position for ever.
    if (before.isEmpty())
        return text;
    QString out;
    int from = 0;
    for (;;) {
        const int at = text.indexOf(before, from);
        if (at < 0)
            break;
        out += text.midRef(from, at - from);
        out += after;
        // Goes on behind the whole match, so matches never overlap: replacing "aa" by "b" in "aaa"
        // gives "ba".
        from = at + before.size();
    }
    out += text.midRef(from);
    return out;
}

} // namespace RXZomelShaper
