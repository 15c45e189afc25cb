#pragma once
// Lays out the parsed marked-up text of one hadith as tiles in reading order,
// with its prose runs and verse lines and the first tile of every source word.
// Line breaking and painting are the callers' work.
#include "shaper/tiles/tile.h"

#include <QList>

class TextData;
class ZomelProcessor;

struct TextRun {
    enum Kind { Verse = 1, Prose = 2 };
    int runKind = Prose;
    int firstTile = 0;
    int tileCount = 0;
};

// forScreen: tiles carry a pre-rendered picture (made as a QImage, so a loading
// job may call this); otherwise command streams and widths only. Calls on one
// processor must not overlap. Returns the number of tiles appended.
int layoutHadithText(bool decorateNarration, QList<Tile>* tiles, QList<TextRun>* runs, QList<int>* wordStarts,
                     TextData* text, ZomelProcessor* processor, float size, bool forScreen);

// The runs as the paragraphs that the tiled text widget and printing break into
// lines: a verse line stays on one line (wrap mode 1), prose wraps (0).
QList<TextParagraph> paragraphsOf(const QList<TextRun>& runs);

// The same layout with its runs handed over as paragraphs.
int layoutHadithText(bool decorateNarration, QList<Tile>* tiles, QList<TextParagraph>* paragraphs,
                     QList<int>* wordStarts, TextData* text, ZomelProcessor* processor, float size, bool forScreen);

// The glyph word of the reference mark of a Quran quotation, empty when the
// text names no surah letter or no verse letter.
QString quranReferenceGlyphWord(const QString& reference);

// The same walk written as one HTML page, every tile an inline PNG image and
// every verse line a centred table. The narration word is decorated.
void renderHtmlPage(QString* page, TextData* text, ZomelProcessor* processor, int size);
