/*
 * Joins the glyph-name table with the input byte map and the rules that rewrite a string of glyph
 * names. The constructor loads the names first, and loadNameFilter and applyNameRules then rely on
 * them for normalising and for looking up code names. Rewriting runs in a fixed order: shadda
 * pairs, the lam-lam-heh words, then the loaded filter if there is one.
 */
#include "shaper/codes/glyphcodetable.h"

#include <QTextCodec>
#include <QTextStream>

namespace RXZomelShaper {

namespace {

// The first number of a pair is the index into inputMap and the second the value stored there; a
// byte not listed maps to 0.
const unsigned char inputPairs[][2] = {
    {0x20, 0x20}, {0xA1, 0x2C}, {0xAB, 0xFB}, {0xBB, 0xFC}, {0xBF, 0x3F}, {0xC1, 0x91}, {0xC2, 0x92}, {0xC3, 0x93},
    {0xC4, 0x94}, {0xC5, 0x95}, {0xC6, 0x96}, {0xC7, 0x98}, {0xC8, 0x99}, {0xC9, 0x9B}, {0xCA, 0x9C}, {0xCB, 0x9E},
    {0xCC, 0x9F}, {0xCD, 0xA1}, {0xCE, 0xA2}, {0xCF, 0xA4}, {0xD0, 0xA6}, {0xD1, 0xA7}, {0xD2, 0xA9}, {0xD3, 0xAB},
    {0xD4, 0xAC}, {0xD5, 0xAD}, {0xD6, 0xAE}, {0xD8, 0xAF}, {0xD9, 0xE0}, {0xDA, 0xE1}, {0xDB, 0xE2}, {0xDC, 0x81},
    {0xDD, 0xE4}, {0xDE, 0xE6}, {0xDF, 0xE7}, {0xE1, 0xEA}, {0xE3, 0xEF}, {0xE4, 0xF0}, {0xE5, 0xF4}, {0xE6, 0xF5},
    {0xEC, 0xF6}, {0xED, 0xF8}, {0xF0, 0x86}, {0xF1, 0x8A}, {0xF2, 0x8E}, {0xF3, 0x84}, {0xF5, 0x88}, {0xF6, 0x8C},
    {0xF8, 0x82}, {0xFA, 0x83},
};

const char* const forms[10] = {"k/m-u",  "k/m-f",  "l/m-u", "b/m-u",     "t/m-u",
                               "th/m-u", "pa/m-u", "n/m-u", "y-hmz/m-u", "y/m-u"};

} // namespace

GlyphCodeTable::GlyphCodeTable(QIODevice* codeFile) : names(new GlyphNameTable)
{
    // A failed load leaves the name table empty but the object usable, so isLoaded must be asked.
    loaded = names->load(codeFile);
    for (unsigned char& v : inputMap)
        v = 0;
    for (const auto& p : inputPairs)
        inputMap[p[0]] = p[1];
    for (int i = 0; i < 10; ++i)
        letterForms[i] = QLatin1String(forms[i]);
}

bool GlyphCodeTable::loadNameFilter(QIODevice* rules, RuleErrorSink* sink)
{
    // Rules start from a fresh filter on every call, so a second file replaces the first instead
    // of adding to it.
    nameFilter = Ref<NamFilter>(new NamFilter);
    QTextStream in(rules);
    in.setCodec(QTextCodec::codecForName("windows-1252"));
    bool longForm = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed().toLower();
        if (line.isEmpty())
            continue;
        // A section line switches the mode for the lines after it; rules ahead of any section
        // count as short form. The line is already lowered, so the markers match in any case.
        if (line == QLatin1String("**long_form")) {
            longForm = true;
            continue;
        }
        if (line == QLatin1String("**short_form")) {
            longForm = false;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        QString name = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // Compared before normalising, so a long-form rule whose sides differ only in spelling
        // still reaches addRule.
        if (name == value)
            continue;
        if (longForm) {
            name = names->normalizeName(name);
            value = names->normalizeName(value);
        }
        if (!nameFilter->addRule(name, value, sink))
            return false;
    }
    return true;
}

bool GlyphCodeTable::hasCodeNamed(const QString& name) const
{
    return !names.isNull() && names->codeNamed.contains(name);
}

QString GlyphCodeTable::applyNameRules(QString& text) const
{
    const QString shadda = QStringLiteral("shadd !");
    int q = text.indexOf(shadda);
    while (q >= 0) {
        const bool circle = text.size() - q >= 19 && text.midRef(q + 7, 12) == QLatin1String("small-circle");
        // Only a pair the code table draws: a shadda with a mark it has no pair
        // for (open tanween, a kasra that the font hangs under the letter) keeps
        // both marks, each drawn on its own.
        int end = text.indexOf(QLatin1Char(' '), q + shadda.size());
        // The last name has no blank after it, so it ends with the text.
        if (end < 0)
            end = text.size();
        // In "shadd !e" the mark is "e", so the name looked up is "shadd/e"; if a code has it, the
        // seven characters "shadd !" shrink to the six of "shadd/".
        const QString joined = QStringLiteral("shadd/") + text.mid(q + shadda.size(), end - q - shadda.size());
        if (!circle && hasCodeNamed(joined))
            text.replace(q, shadda.size(), QStringLiteral("shadd/"));
        q = text.indexOf(shadda, q + 6);
    }
    // All four rules begin with the lam pair.
    if (text.contains(QLatin1String("l/l-i "))) {
        // These patterns contain "shadd/e", so they can match only after the loop above has joined
        // the pairs.
        text.replace(QLatin1String("l/l-i e shadd/e <k2> ha'-f"), QLatin1String("l/l/ha' e shadd/e"));
        text.replace(QLatin1String("l/l-i noacc shadd/e <k2> ha'-f"), QLatin1String("l/l/ha' noacc shadd/e"));
        text.replace(QLatin1String("l/l-i i shadd/e <k2> ha'-f"), QLatin1String("l/l/ha' i shadd/e"));
        text.replace(QLatin1String("l/l-i <k2> ha'-f"), QLatin1String("l/l/ha' noacc shadd/e"));
    }
    if (!nameFilter.isNull())
        nameFilter->filter(text);
    return text;
}

} // namespace RXZomelShaper
