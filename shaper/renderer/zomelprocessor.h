#pragma once
// The text renderer: owns the shaper's resources read from the package "1.bin"
// and turns marked-up Arabic text into glyph words, command streams, painted
// words, pixmaps and HTML images.
//
// One renderer is shared by the GUI thread and the loading jobs. Its resources
// are only read after construction; the word caches and the first-use lists are
// guarded by one mutex held only for a lookup or an insert.
#include "core/array.h"
#include "core/ref.h"
#include "shaper/engine/cmykcolor.h"
#include "shaper/glyphs/glyphfont.h"
#include "shaper/host/colortable.h"
#include "shaper/renderer/wordconverter.h"

#include <QImage>
#include <QMap>
#include <QMutex>
#include <QPixmap>
#include <QRegExp>
#include <QString>
#include <QStringList>

class GlyphSetRegistry;
class QIODevice;
class QPainter;
class QSize;
class RXZip;

namespace RXZomelShaper {
class GlyphCodeTable;
class ShaperEngine;
} // namespace RXZomelShaper

struct ShapedWordKey {
    QString word;
    RXZomelShaper::CmykColor colour;
    int size = 0;
    bool operator<(const ShapedWordKey& other) const;
};

// A shaped word drawn once for a raster device: its coverage at one
// sub-pixel offset and set of render hints, placed by whole pixels.
struct WordPicture {
    float fx = 0, fy = 0;
    int hints = 0;
    QPoint topLeft;
    QImage image;
};

struct ShapedWord {
    Array<float> commands;
    int width = 0; // engine units (1/10000)
    // The box drawWord gives it, from the stream's origin (wordBox).
    float boxRight = 0, boxLeft = 0;
    QVector<WordPicture> pictures;
};

// A word shaped into its box (shapeWordBox), the size in thousandths.
struct BoxedWord {
    Array<float> commands;
    float boxWidth = 0;
};

class ZomelProcessor {
public:
    explicit ZomelProcessor(const QString& archivePath);
    ~ZomelProcessor();
    ZomelProcessor(const ZomelProcessor&) = delete;
    ZomelProcessor& operator=(const ZomelProcessor&) = delete;

    // Copies one entry of the package's first folder into out (opened read-write)
    // and seeks back to where out stood; false when the entry is absent or unreadable.
    bool readArchiveEntry(const QString& entryName, QIODevice* out);
    bool extractEntryToFile(const QString& entryName, const QString& filePath);
    void loadColorTable();

    void buildNarrationWords();
    // The set-204 glyph of a bare transmission word, -1 for any other word.
    int narrationWordIndex(const QString& word) const;

    // One Arabic word to its glyph word, cached per word.
    QString toGlyphNames(const QString& word);
    // A marked-up text to the glyph words drawn one after another.
    QStringList toGlyphWords(QString text);

    Array<float> shapeWord(const QString& glyphWord, float pointSize, const RXZomelShaper::CmykColor& colour,
                           float* width);
    // Paints with the right edge of the word's box at x; a null painter only
    // measures. Returns the box width.
    int drawWord(QPainter* painter, const QString& glyphWord, int pointSize, float x, float y,
                 const RXZomelShaper::CmykColor& colour);
    // The height of the box drawWord paints into: room for the marks above
    // and below the letters.
    static int wordBoxHeight(int pointSize);
    // Empty space a word's box keeps beside its ink on either side, for a
    // word drawn with the glyph size s: two words never come closer than
    // twice this.
    static float wordSideSpace(float s) { return 0.2f * s; }
    // How far below the top of drawWord's box the baseline lies, and how far
    // the box reaches below it: room for a pause sign over the marks of a tall
    // letter, and for a tanween under a final meem.
    static float wordBoxAscent(float s) { return 1.9f * s; }
    static float wordBoxDescent(float s) { return 0.9f * s; }
    // A word's box around its advance w (glyph size s), from the stream's
    // origin: 0.07 of the advance on either side, and at least half the font's
    // space (Amiri's is 292 of 1000 units), so two boxes set side by side keep
    // the font's word gap.
    static float halfWordSpace(float s) { return 0.146f * s; }
    static float wordBoxRight(float w, float s) { return qMax(0.07f * w, halfWordSpace(s)); }
    static float wordBoxLeft(float w, float s) { return qMin(-1.07f * w, -w - halfWordSpace(s)); }
    // The box of a stream of advance w at glyph size s, grown to its ink and
    // the side space beside it.
    void wordBox(const Array<float>& commands, float w, float s, float* right, float* left) const;
    // shapeWord, moved so that the stream's origin is the right edge of the
    // same box as the word's picture; *boxWidth receives that box's width.
    Array<float> shapeWordBox(const QString& glyphWord, float size, const RXZomelShaper::CmykColor& colour,
                              float* boxWidth);
    int drawWords(QPainter* painter, const QStringList& glyphWords, int pointSize, float x, float y,
                  const RXZomelShaper::CmykColor& colour);
    int drawText(QPainter* painter, const QString& text, int pointSize, float x, float y,
                 const RXZomelShaper::CmykColor& colour);
    // GUI thread only (QPixmap).
    QPixmap renderWordPixmap(const QString& glyphWord, int pointSize, const RXZomelShaper::CmykColor& colour,
                             Array<float>& commands);
    // The same drawing into an ARGB32 premultiplied image, for loading jobs.
    QImage renderWordImage(const QString& glyphWord, int pointSize, const RXZomelShaper::CmykColor& colour,
                           Array<float>& commands);
    // An <img> element with the word as inline PNG; any thread.
    QString wordToHtmlImage(const QString& glyphWord, int pointSize, const RXZomelShaper::CmykColor& colour,
                            const QString& valign, QSize* size);

    // Several glyph words in one image, each in its own box (the pane's word
    // gaps between them); any thread.
    QImage paintWords(const QStringList& glyphWords, int pointSize, const RXZomelShaper::CmykColor& colour);
    QString wordsToHtmlImage(const QStringList& glyphWords, int pointSize, const RXZomelShaper::CmykColor& colour,
                             const QString& valign, QSize* size);

    static int scaledSize(int pointSize) { return pointSize * 6 / 4; }

    RXZip* archive = nullptr;
    bool failed = false;
    Ref<RXZomelShaper::ShaperEngine> engine;
    Ref<RXZomelShaper::GlyphCodeTable> codeTable;
    Ref<GlyphSetRegistry> glyphSets;
    EnvImpl environment;
    QString codeEntryName;
    QString filterEntryName;
    QString archivePath;
    QString colorEntryName;
    QMap<QString, int> narrationWords;

    // Cache sizes, for tests and maintenance.
    int glyphNameCacheSize() const;
    int shapedWordCacheSize() const;
    // Engine calls made by drawWord (cache misses).
    int shapeCallCount() const;
    // The word conversion itself, uncached (maintenance and checks).
    Ref<RXZomelShaper::WordConverter> wordConverter() const { return converter; }
    // Characters and marks the word conversion could not draw, so far.
    int conversionErrors() const { return converter.isNull() ? 0 : converter->errorCount(); }

private:
    QStringList glyphWordsOf(QString text, QRegExp& reference);
    // What each glyph of the sets reads as in a PDF, by set.
    QHash<int, QVector<GlyphText>> glyphTexts();
    void ensureHonorifics();
    static QString imageToHtml(const QImage& image, const QString& valign, QSize* size);
    QImage paintWord(const QString& glyphWord, int pointSize, const RXZomelShaper::CmykColor& colour,
                     Array<float>& commands);
    void paintShapedWord(QPainter* painter, const ShapedWordKey& key, const ShapedWord& entry, float x, float y);

    Ref<RXZomelShaper::WordConverter> converter;
    QMap<QString, QString> glyphNameCache;
    QMap<ShapedWordKey, ShapedWord> shapedWordCache;
    QMap<ShapedWordKey, BoxedWord> boxedWordCache;
    QStringList honorificFormulas;
    QList<int> honorificCodes;
    QRegExp quranReferencePattern;
    int shapeCalls = 0;
    mutable QMutex cacheMutex;
};

bool isArabicLetter(QChar c);
QChar toLatinDigit(QChar c);

// Characters that toGlyphWords keeps together in one Arabic run.
bool isMarkupArabic(QChar c);
// Markup helpers of toGlyphWords.
void appendDigitsReversed(const QString& text, int start, int count, QString& out);
QString reverseVerseRange(QString range);
// One blank-free, non-Arabic token to glyph tokens (brackets mirrored, numbers reversed).
QString scanMarkupToken(QString token);
