#pragma once
// Drawing steps of the layout pass: letters, dots and marks hung on the last
// letter, and kashida strokes.
namespace RXZomelShaper {

class GlyphStreamBuilder;
class ShaperEngine;

// What the layout knows about the placements since the last letter.
struct MarkState {
    int markCount = 0;
    bool pending = false;
    int slot = 0;
    int lastBase = 0;
    int previousBase = 0;   // the letter record before lastBase, 0: none
    int beforePrevious = 0; // and the one before that
    int nextBase = -1;      // the one after it, 0: none, -1: not looked for yet
    bool noDot = false;
    bool highDot[6] = {};
    bool dotAbove[6] = {};
    bool dotBelow[6] = {};
    int xAdj[6] = {};
    int yAdj[6] = {};
    int x = 0;
    int y = 0;
    int scaleMode = 0;
    float scale = 0;
    float nextScale = 0;
    bool lamAlef = false;
    bool onTatweel = false; // the last letter is a tatweel drawn with its marks
    float largeScale = 0;
    float smallScale = 0;
    bool autoScale = false;
    int lowerShift = 0;
    bool bang = false;
    // The last mark drawn above the letter: its centre x and its ink top, in
    // mark units, for a mark that stacks over it.
    bool hasAbove = false;
    int aboveX = 0;
    double aboveTop = 0;
    // The last mark placed on the letter (0: none) and where it went.
    int lastMarkCode = 0;
    int placedX = 0;
    int placedY = 0;
};

// Set and glyph number for a code.
struct GlyphRef {
    int set;
    int glyph;
};
GlyphRef letterGlyph(int code);
GlyphRef markGlyph(int code);

class GlyphPlacement {
public:
    GlyphPlacement(const ShaperEngine& engine, GlyphStreamBuilder& builder, MarkState& state, int size)
        : engine(engine), builder(builder), state(state), size(size)
    {
    }

    void putLetter(int code);
    // `above` with the mark's ink height records it as the top of the marks above
    // its letter; `stack` puts it on top of them instead of at its anchor; a
    // `hang` height (mark units) is the lowest it stands at.
    void placeMark(int code, int slotIndex, int placementKind, bool above = false, int height = 0, bool stack = false,
                   int hang = 0);
    void putMark(int code, double dx, double dy, int placementKind);
    void drawKashida(float scale, float length);

    // Advance of a letter code in outline units.
    int letterWidth(int code) const;

private:
    const ShaperEngine& engine;
    GlyphStreamBuilder& builder;
    MarkState& state;
    int size;
};

} // namespace RXZomelShaper
