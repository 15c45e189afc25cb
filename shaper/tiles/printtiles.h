#pragma once
// Tile builders for printing: short marked-up texts as measured word tiles, and
// note numbers in their coloured ring.
#include "core/array.h"
#include "shaper/engine/cmykcolor.h"
#include "shaper/tiles/tile.h"

#include <QList>
#include <QString>

class ZomelProcessor;

// spacing: the gap after an ordinary word, in percent of size.
QList<Tile> makeTextTiles(ZomelProcessor* processor, const QString& text, float size, RXZomelShaper::CmykColor colour,
                          int spacing);

// Appends the note-number tile (and joins it to the tile before it); returns 1.
int renderTextTiles(QList<Tile>* tiles, const QString& text, ZomelProcessor* processor, float size,
                    RXZomelShaper::CmykColor colour, bool forScreen, float ringOffset, bool literal);

// Copies from the start of source into target at targetIndex, as far as both
// reach; returns the number copied.
int copyFloats(Array<float>& target, const Array<float>& source, int targetIndex, int count);
