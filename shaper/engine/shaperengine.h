#pragma once
// The calligraphic typesetter: lays a glyph word out right to left into a glyph
// command stream, with the built-in metric and colour tables it needs.
#include "core/array.h"
#include "core/ref.h"
#include "shaper/engine/cmykcolor.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <mutex>

namespace RXZomelShaper {

class GlyphCodeTable;
class GlyphNameTable;
class GlyphStreamBuilder;
class IEnvironment;

// The default colour specification (black as c m y k).
extern const QString defaultColorSpec;

class ShaperEngine {
public:
    explicit ShaperEngine(Ref<GlyphCodeTable> codes);
    explicit ShaperEngine(Ref<GlyphNameTable> names);
    ~ShaperEngine();
    ShaperEngine(const ShaperEngine&) = delete;
    ShaperEngine& operator=(const ShaperEngine&) = delete;

    // Fills the tables once; safe to call from several threads.
    void ensureInitialized();
    bool isInitialized() const { return initialized.load(std::memory_order_acquire); }

    // `size` is in tenths of a point; *width receives size x advance summed
    // over the word (so *width / 10000 is the width in stream units).
    Array<float> shape(IEnvironment* env, QString glyphWord, int size, int* width, CmykColor colour);
    Array<float> layoutText(IEnvironment* env, QString word, int size, int* width, const CmykColor& colour,
                            float largeScale, float smallScale);

    // Draws a decoration tag; false (nothing appended, counters untouched) for
    // any other token.
    static bool putDecoration(ShaperEngine* engine, const QString& token, IEnvironment* env, int size, int& counter,
                              float& width, CmykColor colour, GlyphStreamBuilder& builder);

    static QString numberToGlyphWord(const QString& number);
    static QString spaceOutCharacters(const QString& s);

    Ref<GlyphNameTable> nameTable;

    QString gapShorthands[4];
    QString gapExpansions[4];
    QString kashidaNames[4];
    float kashidaLengths[4] = {0, 0, 0, 0};
    int widths303[301];
    int widths303Background[301];
    int widths204[301];
    int widths390[301];
    int widths302[301];
    int medallionWidths[7];
    int verseMarkWidths[2];
    int medallionGlyphs[2][9];
    QString firstColorKey;
    QString secondColorKey;
    float numberScale = 0;
    int layerCount = 0;
    QString colorKeyPrefix;
    float halfScale = 0;
    QString fallbackColors[7];

    // The first glyph record, and the first code record, of each name: the
    // layout's token lookups (0: none).
    int glyphNamed(const QString& token) const { return glyphIndex.value(token, 0); }
    int codeNamed(const QString& token) const { return codeIndex.value(token, 0); }

private:
    void fillTables();
    QHash<QString, int> glyphIndex;
    QHash<QString, int> codeIndex;

    std::atomic<bool> initialized{false};
    std::once_flag initOnce;
};

// 0 when some character of the text is in the allowed set, else its length + 1
// (1 for an empty text).
int checkArgument(const QString& text, const QString& allowed);

// Four blank-separated numbers into the colour; false, with the colour
// untouched, for any other text.
bool parseCmykString(CmykColor& colour, const QString& text);

// Replaces every occurrence left to right without rescanning inserted text.
QString replaceAll(const QString& text, const QString& before, const QString& after);

// Width-table entry, 0 outside the table.
inline int widthEntry(const int* table, int index)
{
    return index >= 0 && index <= 300 ? table[index] : 0;
}

} // namespace RXZomelShaper
