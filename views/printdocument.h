#pragma once
// The printed pages of one text: header tiles, the body as one text block,
// the marginal notes as a block of their own, and the pages that pagination
// cuts from them. The body is broken into lines once; each page breaks the
// notes anchored on its body anew.
#include "core/array.h"
#include "core/ref.h"
#include "shaper/engine/cmykcolor.h"
#include "views/printlayout.h"

#include <QList>
#include <QRect>
#include <QRectF>
#include <QStringList>

#include <memory>

class QPainter;
class ZomelProcessor;

// What the print document needs of the text renderer; tests give a fake.
class PrintRenderer {
public:
    virtual ~PrintRenderer();
    virtual QStringList toGlyphWords(const QString& text) = 0;
    virtual Array<float> shapeWord(const QString& glyphWord, float size, const RXZomelShaper::CmykColor& colour,
                                   float* width) = 0;
    virtual QList<Tile> makeTextTiles(const QString& text, float size, const RXZomelShaper::CmykColor& colour,
                                      int spacing) = 0;
    // Appends the print form of a note number in its ring.
    virtual void renderNumberTile(QList<Tile>* tiles, const QString& number, float size,
                                  const RXZomelShaper::CmykColor& colour, float ringOffset) = 0;
    virtual void paintGlyphs(QPainter* painter, const Array<float>& commands, float x, float y) = 0;
    // The same for a number in its ring: set above its line, its digits
    // would read as part of the line above, so they read as nothing.
    virtual void paintRingNumber(QPainter* painter, const Array<float>& commands, float x, float y)
    {
        paintGlyphs(painter, commands, x, y);
    }
    // Between these, paintGlyphs may hold glyphs back to draw them together;
    // endGlyphs draws them all.
    virtual void beginGlyphs(QPainter*) {}
    virtual void endGlyphs() {}
    // mode 1: x is the left end, 2: the right end, 3: the centre.
    virtual void paintTiles(QPainter* painter, const QList<Tile>& tiles, float x, float y, int mode) = 0;
};

// The application's renderer behind that interface.
class ZomelPrintRenderer : public PrintRenderer {
public:
    explicit ZomelPrintRenderer(Ref<ZomelProcessor> processor) : processor(processor) {}
    QStringList toGlyphWords(const QString& text) override;
    Array<float> shapeWord(const QString& glyphWord, float size, const RXZomelShaper::CmykColor& colour,
                           float* width) override;
    QList<Tile> makeTextTiles(const QString& text, float size, const RXZomelShaper::CmykColor& colour,
                              int spacing) override;
    void renderNumberTile(QList<Tile>* tiles, const QString& number, float size, const RXZomelShaper::CmykColor& colour,
                          float ringOffset) override;
    void paintGlyphs(QPainter* painter, const Array<float>& commands, float x, float y) override;
    void paintRingNumber(QPainter* painter, const Array<float>& commands, float x, float y) override;
    void paintTiles(QPainter* painter, const QList<Tile>& tiles, float x, float y, int mode) override;
    void beginGlyphs(QPainter* painter) override;
    void endGlyphs() override;

    // On PDF devices glyphs go out as an embedded font unless set to Outlines.
    GlyphOutput output = GlyphOutput::FontOnPdf;

private:
    Ref<ZomelProcessor> processor;
    std::unique_ptr<GlyphRunBatch> batch;
};

namespace printcolours {
const RXZomelShaper::CmykColor grey(0, 0, 0, 0.5f);
const RXZomelShaper::CmykColor black(0, 0, 0, 1);
const RXZomelShaper::CmykColor red(0, 1, 1, 0);
} // namespace printcolours

struct PrintPage {
    QList<Tile> sourceTiles;
    QList<Tile> titleTiles;
    float footerGap = 0;
    QList<Tile> pageNumberTiles;
    TextBlock body;
    // Only the note tiles this page considered, from the notes block's tile
    // noteBase on; noteLines index this block.
    TextBlock notes;
    QList<TextBlock> unusedBlocks;
    QList<TextLine> noteLines;
    qint32 firstLine = 0;
    qint32 firstNoteTile = 0;
    qint32 lineCount = 0;
    qint32 reserved1 = 0;
    qint32 reserved2 = 0;
    QRectF frame;
    float scale = 1;
    qint32 nextNoteTile = 0;
    qint32 noteBase = 0;

    PrintPage() {}
    PrintPage(const QRectF& frame, float scale) : frame(frame), scale(scale) {}

    // Decides the page's body lines (at least one while any remain) and the
    // note lines anchored on them that fit beside them.
    void fill(const TextBlock& body, const TextBlock& notes, int firstLine, int firstNoteTile,
              const QList<Tile>& pageNumberTiles, float footerGap);
    void paint(QPainter* painter, PrintRenderer* renderer) const;

    int lastBodyTile() const; // -1 for a page without body lines
    // Note tiles printed on this page, as indexes of the document's notes block.
    int noteTileCount() const;
};

class PrintDocument {
public:
    PrintDocument(PrintRenderer* renderer, const QList<Tile>& bodyTiles, const QList<TextParagraph>& paragraphs,
                  const QStringList& noteTexts, const QList<int>& noteAnchors, float textSize, float noteSize,
                  const QString& sourceTitle, const QString& title);

    static TextBlock buildNotesBlock(PrintRenderer* renderer, const QStringList& noteTexts, float noteSize,
                                     const RXZomelShaper::CmykColor& wordColour,
                                     const RXZomelShaper::CmykColor& numberColour);

    // Fills pages: every body line once, in order, each page with at least
    // one; notes still waiting after the last body line get pages of their own.
    void paginate(const QRect& frame, float scale, bool retry);

    QString title;
    QString sourceTitle;
    QList<Tile> titleTiles;
    QList<Tile> sourceTiles;
    float textSize = 0;
    PrintRenderer* renderer = nullptr;
    QStringList noteTexts;
    QList<Tile> bodyTiles;
    QList<TextParagraph> paragraphs;
    QList<int> noteAnchors;
    QList<int> unused;
    QRect frame;
    float scale = 1;
    bool retry = false;
    TextBlock body;
    TextBlock notes;
    QList<PrintPage> pages;
};
