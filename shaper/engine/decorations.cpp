// Decoration tags of a glyph word: ornament glyphs, two-layer marks, Quran
// frames, verse marks and the numbered verse medallion.
#include "shaper/engine/glyphstreambuilder.h"
#include "shaper/engine/shaperengine.h"
#include "shaper/host/shaperhost.h"

#include <QStringList>

#include <cmath>

namespace RXZomelShaper {

namespace {

// Name under which the builder keeps the pen's x at the start of a Quran mark or frame.
const QString frameMark = QStringLiteral("Zw-AS-Pos-X");

// One value per kind of tag; several of them share a drawing method and pass the family or a flag
// to tell them apart.
enum Family {
    None,
    Set302,
    Set303,
    Set390Pair,
    Set390,
    Glyph390,
    Sa204Red,
    Bc1,
    Dc204,
    Dc201,
    Sa303Bg,
    C204,
    Sa_204,
    Sa_204c,
    Sa204,
    Sa201,
    Sa201b,
    Sa201g,
    SaRh3,
    SaRh31,
    Sa3c,
    Sa3,
    VerseBegin,
    VerseMiddle,
    Medallion,
    Frame,
};

// Order matters where one opening extends another: "<390_2_5;6>" also starts with "<390_", so the
// longer text must stand first in the table.
struct Prefix {
    const char* text;
    Family family;
};

// Tested in this order; the first match decides.
const Prefix prefixes[] = {
    {"<302_", Set302},        {"<303_", Set303},       {"<390_2_", Set390Pair}, {"<390_", Set390},
    {"<glyph390_", Glyph390}, {"<sa204r_", Sa204Red},  {"<bc1_", Bc1},          {"<dc204_", Dc204},
    {"<dc201_", Dc201},       {"<sa303_bg_", Sa303Bg}, {"<c204_", C204},        {"<sa_204_", Sa_204},
    {"<sa_204c_", Sa_204c},   {"<sa204_", Sa204},      {"<sa201_", Sa201},      {"<sa201b_", Sa201b},
    {"<sa201g_", Sa201g},     {"<sa_rh3_", SaRh3},     {"<sa_rh31_", SaRh31},   {"<sa3c_", Sa3c},
    {"<sa3_", Sa3},
};

// One call's colour work: a scratch colour that a failed parse leaves as it was.
class Colours {
public:
    // The table is null without an environment or when the environment has no colours; the methods
    // below then use the engine's own texts.
    Colours(ShaperEngine* engine, IEnvironment* env) : engine(engine), table(env ? env->getColors() : nullptr) {}

    // The fallback counts from 1, so 1 takes fallbackColors[0]. It must stay within the engine's
    // list, as nothing here checks it.
    void keyed(const QString& suffix, int fallback)
    {
        const QString fallbackText = engine->fallbackColors[fallback - 1];
        const QString text = table ? table->getColor(engine->colorKeyPrefix + suffix, fallbackText) : fallbackText;
        parseCmykString(scratch, text.trimmed());
    }
    void palette(const QString& role)
    {
        const QString text = table ? table->getSystemPaletteColor(role) : defaultColorSpec;
        parseCmykString(scratch, text.trimmed());
    }
    // Layer 0 takes the first key and any other layer the second.
    void layer(int i)
    {
        const QString& key = i == 0 ? engine->firstColorKey : engine->secondColorKey;
        parseCmykString(scratch, table ? table->getColor(key, defaultColorSpec) : defaultColorSpec);
    }
    void text(const QString& cmyk) { parseCmykString(scratch, cmyk); }
    // Each push needs its own popColor later; a pushed colour is a copy of the four values, so the
    // scratch may change while it is in force.
    void push(GlyphStreamBuilder& b) const
    {
        b.pushColor(scratch.cyan, scratch.magenta, scratch.yellow, scratch.black);
    }

private:
    ShaperEngine* engine;
    IColor* table;
    CmykColor scratch{0, 0, 0, 1};
};

void pushCaller(GlyphStreamBuilder& b, const CmykColor& c)
{
    b.pushColor(c.cyan, c.magenta, c.yellow, c.black);
}

// The family of a tag and the length of its opening; None for any other token.
Family familyOf(const QString& token, int* prefixLength)
{
    // Every tag opens with "<".
    if (token.isEmpty() || token.at(0) != QLatin1Char('<'))
        return None;
    for (const Prefix& p : prefixes) {
        if (token.startsWith(QLatin1String(p.text))) {
            *prefixLength = int(qstrlen(p.text));
            return p.family;
        }
    }
    *prefixLength = 0;
    // The verse tags are compared whole and carry no value, so their prefix length stays 0.
    if (token == QLatin1String("<vm2_bv>"))
        return VerseBegin;
    if (token == QLatin1String("<vm2_mv>"))
        return VerseMiddle;
    if (token.startsWith(QLatin1String("<vm2_sa_"))) {
        *prefixLength = 8;
        return Medallion;
    }
    // This catch-all must come after the table and the verse tags: "<sa204_5>" also starts with
    // "<sa" and would otherwise be drawn as a frame.
    if (token.startsWith(QLatin1String("<sa"))) {
        *prefixLength = 3;
        return Frame;
    }
    return None;
}

// One tag drawn: its value and fields, the pen's advance and the counters.
class Decoration {
public:
    // The value is what stands between the opening and the closing character: "<302_15>" has 8
    // characters and a prefix of 5, which leaves 2 characters, "15". The object keeps references
    // to the token, counter, width, colour and builder, so it must not outlive the call that made
    // it.
    Decoration(ShaperEngine* engine, const QString& token, int prefixLength, IEnvironment* env, int size, int& counter,
               float& width, const CmykColor& colour, GlyphStreamBuilder& b)
        : engine(engine), e(*engine), token(token), prefixLength(prefixLength), env(env), size(size), counter(counter),
          width(width), colour(colour), b(b), colours(engine, env), s(float(size) / 10.0f),
          value(token.mid(prefixLength, token.size() - prefixLength - 1)),
          fields(value.split(QLatin1Char(';'), Qt::KeepEmptyParts))
    {
    }

    void draw(Family family)
    {
        switch (family) {
        case Set302:
            plainGlyph(302, widthEntry(e.widths302, value.toInt()), value.toFloat());
            break;
        // Numbers of this set are written 300 higher than the glyph: "<303_312>" uses width entry
        // 12 and glyph 12.
        case Set303:
            plainGlyph(303, widthEntry(e.widths303, value.toInt() - 300), value.toFloat() - 300);
            break;
        case Set390:
            plainGlyph(390, widthEntry(e.widths390, value.toInt()), value.toFloat());
            break;
        case Set390Pair:
            twoColourPair();
            break;
        case Glyph390:
            redScaledGlyph();
            break;
        case Sa204Red:
            redGlyph();
            break;
        case Bc1:
        case Dc204:
            narrationMark(family == Dc204);
            break;
        case Dc201:
            outlinedMark();
            break;
        case Sa303Bg:
            backgroundMark();
            break;
        case C204:
            markWithInset();
            break;
        case Sa_204:
        case Sa_204c:
            scaledChapterMark(family == Sa_204c);
            break;
        case Sa204:
            chapterMark();
            break;
        case Sa201:
        case Sa201b:
        case Sa201g:
            sideMark(family);
            break;
        case SaRh3:
        case SaRh31:
        case Sa3c:
        case Sa3:
            quranMark(family);
            break;
        case VerseBegin:
        case VerseMiddle:
            verseMark(family == VerseBegin);
            break;
        case Medallion:
            medallion();
            break;
        case Frame:
            frame();
            break;
        case None:
            break;
        }
    }

private:
    // A field left out reads as an empty string, which converts to the number 0 instead of
    // failing.
    QString field(int i) const { return i < fields.size() ? fields.at(i) : QString(); }

    // Common rule: advance a = f x size x W / 10000, counter += trunc(f x size x W).
    void setWidth(int entry, double factor)
    {
        W = entry;
        f = factor;
        a = f * size * W / 10000.0;
        width = float(a);
    }
    // The step is negative in x. The methods that use it call setWidth first, as it moves by the
    // advance stored there.
    void advance() { b.moveTo(-a, 0.0); }
    void finishCommon()
    {
        // Truncated to a whole number, since the counter is an int and a factor such as 1.6923
        // gives fractions.
        const int increment = int(f * size * W);
        counter += increment;
        width = float(increment);
    }
    // The layer glyphs of the medallion's entry, each in its layer's colour.
    void layerGlyphs(int entry, int glyphOffset)
    {
        // At most two layers are drawn, whatever the engine's layer count, because there are only
        // two colour keys.
        for (int i = 0; i < qMin(e.layerCount, 2); ++i) {
            const int g = e.medallionGlyphs[i][entry];
            // An entry of 0 or less means that this layer has no glyph, and then no colour is
            // pushed either.
            if (g > 0) {
                colours.layer(i);
                colours.push(b);
                // The offset shifts the stored number before drawing: the verse marks pass -1, so
                // an entry of 20 draws glyph 19, while the medallion passes 0.
                b.putGlyph(390, float(g + glyphOffset), s, s, 0, 0, 1);
                b.popColor();
            }
        }
    }

    // One glyph of a set in the caller's colour.
    void plainGlyph(int set, int entry, float glyph)
    {
        setWidth(entry, 1);
        advance();
        pushCaller(b, colour);
        b.putGlyph(set, glyph, s, s, 0, 0, 1);
        b.popColor();
        finishCommon();
    }

    // Draws the second glyph over the first at the same offset, as in "<390_2_12;13>". The first
    // number alone decides the advance. Both colours stay pushed until the end, so two pops are
    // needed.
    void twoColourPair()
    {
        const QString first = field(0), second = field(1);
        setWidth(widthEntry(e.widths204, first.toInt()), 1);
        colours.keyed(QStringLiteral("::390_2_::First::Color"), 1);
        colours.push(b);
        advance();
        b.putGlyph(390, first.toFloat(), s, s, float(-a), 0, 1);
        // If this text does not parse, the scratch still holds the first colour and both glyphs
        // come out alike.
        colours.keyed(QStringLiteral("::390_2_::Second::Color"), 2);
        colours.push(b);
        b.putGlyph(390, second.toFloat(), s, s, float(-a), 0, 1);
        b.popColor();
        b.popColor();
        finishCommon();
    }

    void redScaledGlyph()
    {
        // The number takes exactly three characters, so it must be padded: "045" is 45, while
        // "45>" would take in the closing character and read as 0.
        const QString c = token.mid(prefixLength, 3);
        double factor = 1;
        // An underscore after the number brings a percentage, also of three characters:
        // "<glyph390_045_150>" gives the factor 1.5, and 50 percent must be written "050". Without
        // the underscore the factor stays 1.
        if (token.mid(prefixLength + 3, 1) == QLatin1String("_"))
            factor = token.mid(prefixLength + 4, 3).toInt() / 100.0;
        setWidth(widthEntry(e.widths390, c.toInt()), factor);
        advance();
        colours.palette(QStringLiteral("Red"));
        colours.push(b);
        // The glyph is one below the written number, while the width entry is not: 45 measures
        // entry 45 and draws glyph 44.
        b.putGlyph(390, c.toFloat() - 1, float(s * factor), float(s * factor), 0, 0, 1);
        b.popColor();
        finishCommon();
    }

    void redGlyph()
    {
        setWidth(widthEntry(e.widths204, value.toInt()), 1);
        colours.palette(QStringLiteral("Red"));
        colours.push(b);
        advance();
        b.putGlyph(204, value.toFloat(), s, s, 0, 0, 1);
        b.popColor();
        finishCommon();
    }

    // Draws one glyph number from set 204 and then from set 205 on top, at twice the normal scale;
    // the factor 2 in setWidth makes the advance match. Both tags share the same two colour keys.
    void narrationMark(bool afterEntry)
    {
        const QString n = token.mid(prefixLength, 3);
        // The narration tag draws the glyph after its width entry.
        const float glyph = n.toFloat() + (afterEntry ? 1 : 0);
        // The entry follows the written number, not the glyph: "<bc1_045>" and "<dc204_045>" both
        // measure entry 45 but draw glyphs 45 and 46.
        setWidth(widthEntry(e.widths204, n.toInt()), 2);
        colours.keyed(QStringLiteral("::dc204_::Inner::Color"), 1);
        colours.push(b);
        advance();
        b.putGlyph(204, glyph, 2 * s, 2 * s, 0, 0, 1);
        colours.keyed(QStringLiteral("::dc204_::Outer::Color"), 2);
        colours.push(b);
        b.putGlyph(205, glyph, 2 * s, 2 * s, 0, 0, 1);
        b.popColor();
        b.popColor();
        finishCommon();
    }

    void outlinedMark()
    {
        // Three characters are taken here as well, so shorter numbers need leading zeros.
        const QString n = token.mid(prefixLength, 3);
        setWidth(widthEntry(e.widths204, n.toInt()), 1);
        colours.keyed(QStringLiteral("::dc201_::Inner::Color"), 1);
        colours.push(b);
        advance();
        b.putGlyph(201, n.toFloat(), s, s, 0, 0, 1);
        colours.keyed(QStringLiteral("::dc201_::Outer::Color"), 2);
        colours.push(b);
        b.putGlyphEx(205, n.toFloat(), s, s, 0, 0, 0.12f, 1);
        b.popColor();
        b.popColor();
        const int increment = 2 * size * W;
        counter += increment;
        width = float(increment);
    }

    // Draws the same glyph twice, the second time through putGlyphEx in the outer colour. The
    // written number is 300 above the glyph, so "<sa303_bg_312>" draws glyph 12.
    void backgroundMark()
    {
        setWidth(widthEntry(e.widths204, value.toInt() - 300), 1);
        colours.keyed(QStringLiteral("::sa303_bg_::Inner::Color"), 3);
        colours.push(b);
        advance();
        b.putGlyph(303, value.toFloat() - 300, s, s, float(-a), 0, 1);
        colours.keyed(QStringLiteral("::sa303_bg_::Outer::Color"), 4);
        colours.push(b);
        b.putGlyphEx(303, value.toFloat() - 300, s, s, float(-a), 0, 0.12f, 1);
        b.popColor();
        b.popColor();
        finishCommon();
    }

    // The fields are the x and y offset of the inset, the glyph of set 204, the inset glyph of set
    // 302, and the two colours. Fields are split at semicolons, so the colours use commas, turned
    // into blanks before parsing.
    void markWithInset()
    {
        const float X = field(0).toFloat(), Y = field(1).toFloat();
        const QString F = field(2), G = field(3);
        setWidth(widthEntry(e.widths204, F.toInt()), 1);
        colours.text(replaceAll(field(4), QStringLiteral(","), QStringLiteral(" ")));
        colours.push(b);
        advance();
        b.putGlyph(204, F.toFloat(), s, s, 0, 0, 1);
        colours.text(replaceAll(field(5), QStringLiteral(","), QStringLiteral(" ")));
        colours.push(b);
        // The offsets are in ten-thousandths of the size: at size 20, an X of 100 and a Y of 50
        // shift the inset by 0.2 and 0.1.
        b.putGlyph(302, G.toFloat(), s, s, size * X / 10000, size * Y / 10000, 1);
        b.moveTo(-a / 2, 0.0);
        b.popColor();
        b.popColor();
        finishCommon();
    }

    // The factor comes first and the number second: "<sa_204_1.5;12>" draws glyph 12 at one and a
    // half times the scale. A missing or unreadable factor is 0, which makes both glyph scale and
    // advance 0.
    void scaledChapterMark(bool ownColour)
    {
        const float factor = field(0).toFloat();
        const QString n = field(1);
        setWidth(widthEntry(e.widths204, n.toInt()), factor);
        if (ownColour)
            // A token holds no blank, so the colour may be written with commas.
            colours.text(replaceAll(field(2).trimmed(), QStringLiteral(","), QStringLiteral(" ")));
        else if (n.toInt() <= 114)
            colours.keyed(QStringLiteral("::sa_204_::Le114::Color"), 2);
        else
            colours.keyed(QStringLiteral("::sa_204_::Other::Color"), 1);
        colours.push(b);
        advance();
        b.putGlyph(204, n.toFloat(), s * factor, s * factor, 0, 0, 1);
        b.popColor();
        finishCommon();
    }

    void chapterMark()
    {
        // The factor 1.5 must equal the scale given to putGlyph below, or the advance would no
        // longer fit the drawn glyph.
        setWidth(widthEntry(e.widths204, value.toInt()), 1.5);
        // The limit is inclusive: 114 takes the first key and 115 the other. A value that is no
        // number reads as 0 and so takes the first.
        if (value.toInt() <= 114)
            colours.keyed(QStringLiteral("::sa204_::Le114::Color"), 2);
        else
            colours.keyed(QStringLiteral("::sa204_::Other::Color"), 1);
        colours.push(b);
        advance();
        b.putGlyph(204, value.toFloat(), 1.5f * s, 1.5f * s, 0, 0, 1);
        b.popColor();
        finishCommon();
    }

    void sideMark(Family family)
    {
        // The advance follows the horizontal scale: 1.5 for the g form and 1.6923 for the two
        // others. Only the plain form is scaled unequally, with 1.5 vertically; the b form uses
        // 1.6923 both ways.
        const double factor = family == Sa201g ? 1.5 : 1.6923;
        setWidth(widthEntry(e.widths204, value.toInt()), factor);
        float sx = float(1.6923 * s), sy = float(1.5 * s);
        if (family == Sa201) {
            // The flag on the caller's colour makes it win over the colour table, for the plain
            // form only.
            if (colour.flag) {
                // the caller's colour is pushed below
            } else if (value.toInt() <= 114) {
                colours.keyed(QStringLiteral("::sa201_::SuraSideMark::Color"), 5);
            } else {
                colours.keyed(QStringLiteral("::sa201_::Other::Color"), 1);
            }
        } else if (family == Sa201b) {
            sy = sx;
            colours.keyed(QStringLiteral("::sa201b_::Color"), 2);
        } else {
            sx = sy = float(1.5 * s);
            colours.keyed(QStringLiteral("::sa201g_::Color"), 6);
        }
        // This must test the same condition as the branch above; otherwise the scratch would be
        // pushed without a colour having been read into it.
        if (family == Sa201 && colour.flag)
            pushCaller(b, colour);
        else
            colours.push(b);
        advance();
        b.putGlyph(201, value.toFloat(), sx, sy, 0, 0, 1);
        b.popColor();
        finishCommon();
    }

    void quranMark(Family family)
    {
        // Stored before advance moves the pen, so it records where the mark begins.
        b.setMarkValue(frameMark, float(b.pen()[0]));
        // The value is 300 above the glyph here too: "<sa3_312>" draws glyph 12 of set 303.
        const double n = value.toDouble();
        const double factor = family == SaRh3 || family == Sa3c ? 0.5 : 1;
        setWidth(widthEntry(e.widths204, int(n - 300)), factor);
        float scale = s;
        if (family == SaRh3) {
            scale = 0.5f * s;
            colours.keyed(QStringLiteral("::sa_rh3_::Color"), 1);
            colours.push(b);
        } else if (family == SaRh31) {
            scale = 2 * s / 3;
            colours.keyed(QStringLiteral("::sa_rh31_::Color"), 1);
            colours.push(b);
        } else if (family == Sa3c) {
            scale = 0.5f * s;
            b.pushColor(0, 0, 0, 1);
        }
        advance();
        b.putGlyph(303, float(n - 300), scale, scale, 0, 0, 1);
        // The plain form pushes no colour and is drawn in the one already in force, so a pop here
        // would remove a colour that belongs to the caller.
        if (family != Sa3)
            b.popColor();
        finishCommon();
    }

    void verseMark(bool begin)
    {
        // These locals hide the members of the same names, so setWidth, advance and finishCommon
        // play no part in this method.
        const int W = e.verseMarkWidths[begin ? 0 : 1];
        const double a = size * W / 10000.0;
        width = float(a);
        b.moveTo(-a, 0.0);
        // Entries 7 and 8 of the medallion glyph table hold the two verse marks; the medallions
        // themselves use entries 0 to 5.
        layerGlyphs(begin ? 7 : 8, -1);
        counter += size * W;
    }

    void medallion()
    {
        const int n = value.size();
        // The length of the value picks the medallion: up to 2 characters give 0, 3 give 1, 7 give
        // 5, and anything longer stays at 5. The value "286" takes entry 1.
        const int k = n <= 2 ? 0 : (n <= 7 ? n - 2 : 5);
        const int W = e.medallionWidths[k];
        const double a = size * W / 10000.0;
        width = float(a);
        b.moveTo(-a, 0.0);
        layerGlyphs(k, 0);
        // With an empty value the medallion is drawn without a number.
        if (!value.isEmpty())
            verseNumber(a);
        counter += size * W;
    }

    // The number centred in the medallion of advance a.
    void verseNumber(double a)
    {
        int A = 0;
        // The number goes through the engine's own shape call at a reduced or enlarged whole size;
        // the result is a separate stream, and its total width comes back in A.
        const Array<float> number =
            engine->shape(env, ShaperEngine::numberToGlyphWord(value), int(size * e.numberScale), &A, colour);
        // Half the room left beside the number, in ten-thousandths and negative: an advance of 3.0
        // is 30000, and with a number width of 10000 this gives -10000.
        const int off = -((int(a * 10000) - int((A / 10000.0) * 10000)) / 2);
        // The caller has already moved past the medallion, so this first returns to its start. The
        // moves made before the number are each undone by their opposite after it.
        b.moveTo(a, 0.0);
        b.moveTo(off / 8000.0, size * 0.005);
        colours.keyed(QStringLiteral("::vm2::VerseNumber::Color"), 7);
        colours.push(b);
        if (number.size() > 0)
            b.spliceSection(number, 0, number.size());
        b.moveTo(off / -8000.0, size * -0.005);
        b.moveTo(-a, 0.0);
        b.popColor();
    }

    void frame()
    {
        const double X = b.pen()[0];
        b.setMarkValue(frameMark, float(X));
        const int n = value.size();
        // The length picks one of seven frames: up to 3 characters give 0, 5 give 2, 8 give 5, and
        // longer values 6. Added to 16 this selects glyphs 16 to 22.
        const int index = n <= 3 ? 0 : (n <= 8 ? n - 3 : 6);
        const int g = 16 + index;
        colours.keyed(QStringLiteral("::sa::Frame0::Color"), 1);
        colours.push(b);
        const int W = widthEntry(e.widths204, g);
        const double a = size * W / 10000.0;
        width = float(a);
        b.moveTo(-a, 0.0);
        b.putGlyph(204, float(g), s, s, 0, 0, 1);
        colours.keyed(QStringLiteral("::sa::Frame1::Color"), 2);
        colours.push(b);
        b.pen()[0] = double(b.markValue(frameMark));
        b.putGlyph(205, float(g), s, s, 0, 0, 1);
        colours.keyed(QStringLiteral("::sa::VerseNumber::Color"), 7);
        colours.push(b);
        // The whole number is one glyph of set 302, so the value must be plain digits; other text
        // reads as 0.
        const int V = value.toInt();
        const double w1 = size * widthEntry(e.widths204, V) / 10000.0;
        width = float(w1);
        const double x = b.markValue(frameMark);
        const double dx = x - 0.5 * (x - b.pen()[0]) - 0.5 * w1;
        const double dy = s * 0.09 * 0.5;
        const float scale = s * e.halfScale;
        b.putGlyph(302, float(V), scale, scale, float(dx), float(dy), 1);
        // Three pops answer the three pushes for the two frame layers and the number.
        b.popColor();
        b.popColor();
        b.popColor();
        counter += size * W;
        // The width held the frame's advance and then the number's; only this last value reaches
        // the caller.
        width = float(size * W);
    }

    ShaperEngine* engine;
    // A read-only view of the same engine for the tables; the pointer above is kept because shape
    // and the colour helper take a non-const engine.
    const ShaperEngine& e;
    const QString& token;
    const int prefixLength;
    IEnvironment* env;
    const int size;
    int& counter;
    float& width;
    const CmykColor& colour;
    GlyphStreamBuilder& b;
    Colours colours;
    const float s;
    // Members are initialised in the order they are declared, so the value must stay below the
    // token and prefix length it is cut from, and above the fields split from it.
    const QString value;
    const QStringList fields;
    // Working values of setWidth, which must run before advance and finishCommon read them.
    double f = 1;
    int W = 0;
    double a = 0;
};

} // namespace

// Returns false for a token that is no decoration tag, with the counter, width and builder
// untouched, so that the caller can handle it otherwise.
bool ShaperEngine::putDecoration(ShaperEngine* engine, const QString& token, IEnvironment* env, int size, int& counter,
                                 float& width, CmykColor colour, GlyphStreamBuilder& b)
{
    int prefixLength = 0;
    const Family family = familyOf(token, &prefixLength);
    if (family == None)
        return false;
    // Done before drawing, which reads the engine's width tables and colours, and only once the
    // token is known to be a tag.
    engine->ensureInitialized();
    Decoration(engine, token, prefixLength, env, size, counter, width, colour, b).draw(family);
    return true;
}

} // namespace RXZomelShaper
