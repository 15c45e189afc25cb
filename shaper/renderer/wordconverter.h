#pragma once
// Arabic words to glyph words: letters in their joining forms, ligatures and
// lam-alef, their vowel marks, and the kerning, space and kashida tokens between
// glyphs, all from the code table.
#include "core/ref.h"

#include <QAtomicInt>
#include <QString>

class QTextCodec;

namespace RXZomelShaper {

class GlyphCodeTable;

class WordConverter {
public:
    explicit WordConverter(const Ref<GlyphCodeTable>& codes);

    // convertWord, the name normalisation, the token map, then the shadda and lam
    // rules with the name filter.
    QString glyphNames(const QString& word, bool marks, bool directCodes) const;
    QString normalizedGlyphNames(const QString& word, bool marks, bool directCodes) const;
    // The conversion proper; the result starts with a blank.
    QString convertWord(const QString& word, bool marks, bool directCodes) const;

    // Diagnostics of the conversion so far (unassigned codes, runs too long).
    int errorCount() const { return errors.loadAcquire(); }
    static void debugReport(const QString& message);

    static const int maxRunLetters = 40;

private:
    void report(const QString& message) const;

    Ref<GlyphCodeTable> codes;
    QTextCodec* codec;
    mutable QAtomicInt errors;
};

// n digits of value, most significant first, zero-padded, then a 0 unit.
void formatDigits(int n, ushort* out, int value);

} // namespace RXZomelShaper
