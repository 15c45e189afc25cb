#pragma once
// Arabic words to glyph words: letters in their joining forms, ligatures and
// lam-alef, their vowel marks, and the kerning, space and kashida tokens between
// glyphs, all from the code table.
#include "core/ref.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QVector>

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

    // The alphabet code of one character: windows-1256 through the input map and
    // the alphabet step, or the extra Quranic characters; 0 when there is none.
    int characterCode(QChar c) const { return uchar(charCodes.at(c.unicode())); }
    bool carriesMarks(int code) const { return code > 0 && code < 256 && carrier[code]; }
    int markedTatweelGlyph() const { return markedTatweel; }
    int tatweelAlefGlyph() const { return tatweelAlef; }

    // What the conversion asks of a glyph record's name, read once per record.
    enum NameFlag {
        HoldsAlef = 1,     // an alef, or a ligature with one
        InitialKaf = 2,    // an initial kaf (not khah)
        MeemBothForms = 4, // a ligature with both meem forms
        CarriesHamza = 8,
        IsHamza = 16,
        StartsWithKaf = 32,
        HahMeek = 64,
    };
    int nameFlags(int glyph) const { return glyph > 0 && glyph < flags.size() ? flags[glyph] : 0; }

    // The five decimal digits of a glyph record's property number.
    const signed char* propertyDigits(int glyph) const
    {
        return reinterpret_cast<const signed char*>(digitTable.constData()) + 5 * glyph;
    }
    // A ligature key, digits only, as a number that orders as its text among keys
    // of its length: the length above bit 40, the value below; -1 for other keys.
    static qint64 keyNumber(const QString& key);
    static int keyLength(qint64 number) { return int(number >> 40); }
    const QVector<qint64>& pairKeys() const { return pairNumbers; }
    const QVector<qint64>& ligatureKeys() const { return ligatureNumbers; }

    // Counts an error; its message goes out once per key (a character, or a
    // mark code offset by 0x10000), so a long text does not flood the log.
    void reportOnce(int key, const QString& message) const;

private:
    void report(const QString& message) const;
    static int flagsOfName(const QString& name);

    Ref<GlyphCodeTable> codes;
    QTextCodec* codec;
    QByteArray charCodes; // one code per UTF-16 unit
    // Spacing codes drawn by a glyph record of their name, so marks can sit on them.
    bool carrier[256] = {false};
    int markedTatweel = 0; // glyph record of a tatweel with marks, 0: none
    int tatweelAlef = 0;   // glyph record of a tatweel with its superscript alef, 0: none
    QVector<int> flags;    // NameFlag per glyph record
    QByteArray digitTable; // propertyDigits
    QVector<qint64> pairNumbers, ligatureNumbers;
    mutable QAtomicInt errors;
    mutable QMutex loggedMutex;
    mutable QSet<int> logged;
};

// n digits of value, most significant first, zero-padded, then a 0 unit.
void formatDigits(int n, ushort* out, int value);

} // namespace RXZomelShaper
