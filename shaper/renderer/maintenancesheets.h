#pragma once
// Maintenance sheets: HTML pages on which the whole-word glyphs of glyph set 204
// can be looked at in a browser, and the token substitutions of ya ligatures.
// Nothing in the viewer calls them; zvn-tool does.
#include <QMap>
#include <QString>

namespace RXZomelShaper {
class GlyphCodeTable;
}

// The narration words with their set-204 glyph numbers, as the sheet lists them.
QMap<QString, int> buildNarrationWordMap();
// "hsr2.html": every glyph number 0..258 of set 204. The program folder holds
// "data/1.bin" and receives the sheet; empty: the application's folder.
void dumpGlyphCodesHtml(const QString& programFolder = QString());
// "hsr1.html": every word of buildNarrationWordMap with its glyph.
void dumpNarrationWordsHtml(const QString& programFolder = QString());
// A ligature name without "-dots" on its ya components, except on a last one in
// final or isolated form: "b/y-dots-ht-i" gives "b/y-ht-i".
QString withoutYaDots(const QString& name);
