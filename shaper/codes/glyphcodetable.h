#pragma once
// The code table the renderer holds: the shared glyph-name table, the map from
// windows-1256 bytes to the shaper's code page, and the name filter.
#include "core/ref.h"
#include "shaper/codes/glyphnametable.h"
#include "shaper/codes/namfilter.h"

#include <QHash>
#include <QString>

class QIODevice;

namespace RXZomelShaper {

class GlyphCodeTable {
public:
    // The device must be open for reading.
    explicit GlyphCodeTable(QIODevice* codeFile);

    Ref<GlyphNameTable> nameTable() const { return names; }
    // Whether the code file loaded whole.
    bool isLoaded() const { return loaded; }

    // A new filter from the rules; false when a rule cannot be added (the rules
    // before it stay in force).
    bool loadNameFilter(QIODevice* rules, RuleErrorSink* sink);
    QString applyNameRules(QString& glyphNames) const;
    // Whether a code record has this (normalised) name.
    bool hasCodeNamed(const QString& name) const;

    Ref<NamFilter> filter() const { return nameFilter; }
    unsigned char inputCode(unsigned char windows1256) const { return inputMap[windows1256]; }

    // Fills tokenMap: every glyph name of the table whose ya components carry
    // "-dots" maps to the name without them (withoutYaDots of the sheets).
    void fillTokenMap();

    unsigned char inputMap[256];
    QString letterForms[10];
    QHash<QString, QString> tokenMap;

private:
    Ref<NamFilter> nameFilter;
    Ref<GlyphNameTable> names;
    bool loaded = false;
};

} // namespace RXZomelShaper
