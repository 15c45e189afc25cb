#pragma once
// The up and down arrows of the move buttons (index review, chains panel),
// drawn here and kept as the resource images ":/Velmora/Resources/up_arrow.png"
// and ":/Velmora/Resources/down_arrow.png".
#include <QImage>

// Registers the compiled-in images; forms that use them call it first.
void initArrowIcons();

// The arrow as drawn, 16 by 16; `zvn-tool icons` writes the resource files from it.
QImage drawArrowIcon(bool up);
