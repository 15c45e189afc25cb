// Decoration tags of a glyph word: ornament glyphs, two-layer marks, Quran
// frames, verse marks and the numbered verse medallion.
#include "shaper/engine/glyphstreambuilder.h"
#include "shaper/engine/shaperengine.h"
#include "shaper/host/shaperhost.h"

#include <QStringList>

#include <cmath>

namespace RXZomelShaper {

namespace {

const QString frameMark = QStringLiteral("Zw-AS-Pos-X");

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
    Colours(ShaperEngine* engine, IEnvironment* env) : engine(engine), table(env ? env->getColors() : nullptr) {}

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
    void layer(int i)
    {
        const QString& key = i == 0 ? engine->firstColorKey : engine->secondColorKey;
        parseCmykString(scratch, table ? table->getColor(key, defaultColorSpec) : defaultColorSpec);
    }
    void text(const QString& cmyk) { parseCmykString(scratch, cmyk); }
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

} // namespace

bool ShaperEngine::putDecoration(ShaperEngine* engine, const QString& token, IEnvironment* env, int size, int& counter,
                                 float& width, CmykColor colour, GlyphStreamBuilder& b)
{
    // Every tag opens with "<".
    if (token.isEmpty() || token.at(0) != QLatin1Char('<'))
        return false;
    Family family = None;
    int prefixLength = 0;
    for (const Prefix& p : prefixes) {
        if (token.startsWith(QLatin1String(p.text))) {
            family = p.family;
            prefixLength = int(qstrlen(p.text));
            break;
        }
    }
    if (family == None) {
        if (token == QLatin1String("<vm2_bv>"))
            family = VerseBegin;
        else if (token == QLatin1String("<vm2_mv>"))
            family = VerseMiddle;
        else if (token.startsWith(QLatin1String("<vm2_sa_")))
            family = Medallion, prefixLength = 8;
        else if (token.startsWith(QLatin1String("<sa")))
            family = Frame, prefixLength = 3;
        else
            return false;
    }
    engine->ensureInitialized();

    const ShaperEngine& e = *engine;
    Colours colours(engine, env);
    const float s = float(size) / 10.0f;
    const QString value = token.mid(prefixLength, token.size() - prefixLength - 1);
    const QStringList fields = value.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };

    // Common rule: advance a = f x size x W / 10000, counter += trunc(f x size x W).
    double f = 1;
    int W = 0;
    double a = 0;
    auto setWidth = [&](int entry, double factor) {
        W = entry;
        f = factor;
        a = f * size * W / 10000.0;
        width = float(a);
    };
    auto advance = [&]() { b.moveTo(-a, 0.0); };
    auto finishCommon = [&]() {
        const int increment = int(f * size * W);
        counter += increment;
        width = float(increment);
    };

    switch (family) {
    case Set302: {
        setWidth(widthEntry(e.widths302, value.toInt()), 1);
        advance();
        pushCaller(b, colour);
        b.putGlyph(302, value.toFloat(), s, s, 0, 0, 1);
        b.popColor();
        finishCommon();
        return true;
    }
    case Set303: {
        setWidth(widthEntry(e.widths303, value.toInt() - 300), 1);
        advance();
        pushCaller(b, colour);
        b.putGlyph(303, value.toFloat() - 300, s, s, 0, 0, 1);
        b.popColor();
        finishCommon();
        return true;
    }
    case Set390Pair: {
        const QString first = field(0), second = field(1);
        setWidth(widthEntry(e.widths204, first.toInt()), 1);
        colours.keyed(QStringLiteral("::390_2_::First::Color"), 1);
        colours.push(b);
        advance();
        b.putGlyph(390, first.toFloat(), s, s, float(-a), 0, 1);
        colours.keyed(QStringLiteral("::390_2_::Second::Color"), 2);
        colours.push(b);
        b.putGlyph(390, second.toFloat(), s, s, float(-a), 0, 1);
        b.popColor();
        b.popColor();
        finishCommon();
        return true;
    }
    case Set390: {
        setWidth(widthEntry(e.widths390, value.toInt()), 1);
        advance();
        pushCaller(b, colour);
        b.putGlyph(390, value.toFloat(), s, s, 0, 0, 1);
        b.popColor();
        finishCommon();
        return true;
    }
    case Glyph390: {
        const QString c = token.mid(prefixLength, 3);
        double factor = 1;
        if (token.mid(prefixLength + 3, 1) == QLatin1String("_"))
            factor = token.mid(prefixLength + 4, 3).toInt() / 100.0;
        setWidth(widthEntry(e.widths390, c.toInt()), factor);
        advance();
        colours.palette(QStringLiteral("Red"));
        colours.push(b);
        b.putGlyph(390, c.toFloat() - 1, float(s * factor), float(s * factor), 0, 0, 1);
        b.popColor();
        finishCommon();
        return true;
    }
    case Sa204Red: {
        setWidth(widthEntry(e.widths204, value.toInt()), 1);
        colours.palette(QStringLiteral("Red"));
        colours.push(b);
        advance();
        b.putGlyph(204, value.toFloat(), s, s, 0, 0, 1);
        b.popColor();
        finishCommon();
        return true;
    }
    case Bc1:
    case Dc204: {
        const QString n = token.mid(prefixLength, 3);
        // The narration tag draws the glyph after its width entry.
        const float glyph = n.toFloat() + (family == Dc204 ? 1 : 0);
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
        return true;
    }
    case Dc201: {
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
        return true;
    }
    case Sa303Bg: {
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
        return true;
    }
    case C204: {
        const float X = field(0).toFloat(), Y = field(1).toFloat();
        const QString F = field(2), G = field(3);
        setWidth(widthEntry(e.widths204, F.toInt()), 1);
        colours.text(replaceAll(field(4), QStringLiteral(","), QStringLiteral(" ")));
        colours.push(b);
        advance();
        b.putGlyph(204, F.toFloat(), s, s, 0, 0, 1);
        colours.text(replaceAll(field(5), QStringLiteral(","), QStringLiteral(" ")));
        colours.push(b);
        b.putGlyph(302, G.toFloat(), s, s, size * X / 10000, size * Y / 10000, 1);
        b.moveTo(-a / 2, 0.0);
        b.popColor();
        b.popColor();
        finishCommon();
        return true;
    }
    case Sa_204:
    case Sa_204c: {
        const float factor = field(0).toFloat();
        const QString n = field(1);
        setWidth(widthEntry(e.widths204, n.toInt()), factor);
        if (family == Sa_204c)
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
        return true;
    }
    case Sa204: {
        setWidth(widthEntry(e.widths204, value.toInt()), 1.5);
        if (value.toInt() <= 114)
            colours.keyed(QStringLiteral("::sa204_::Le114::Color"), 2);
        else
            colours.keyed(QStringLiteral("::sa204_::Other::Color"), 1);
        colours.push(b);
        advance();
        b.putGlyph(204, value.toFloat(), 1.5f * s, 1.5f * s, 0, 0, 1);
        b.popColor();
        finishCommon();
        return true;
    }
    case Sa201:
    case Sa201b:
    case Sa201g: {
        const double factor = family == Sa201g ? 1.5 : 1.6923;
        setWidth(widthEntry(e.widths204, value.toInt()), factor);
        float sx = float(1.6923 * s), sy = float(1.5 * s);
        if (family == Sa201) {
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
        if (family == Sa201 && colour.flag)
            pushCaller(b, colour);
        else
            colours.push(b);
        advance();
        b.putGlyph(201, value.toFloat(), sx, sy, 0, 0, 1);
        b.popColor();
        finishCommon();
        return true;
    }
    case SaRh3:
    case SaRh31:
    case Sa3c:
    case Sa3: {
        b.setMarkValue(frameMark, float(b.pen()[0]));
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
        if (family != Sa3)
            b.popColor();
        finishCommon();
        return true;
    }
    case VerseBegin:
    case VerseMiddle: {
        const int W = e.verseMarkWidths[family == VerseBegin ? 0 : 1];
        const double a = size * W / 10000.0;
        width = float(a);
        b.moveTo(-a, 0.0);
        const int entry = family == VerseBegin ? 7 : 8;
        for (int i = 0; i < qMin(e.layerCount, 2); ++i) {
            const int g = e.medallionGlyphs[i][entry];
            if (g > 0) {
                colours.layer(i);
                colours.push(b);
                b.putGlyph(390, float(g - 1), s, s, 0, 0, 1);
                b.popColor();
            }
        }
        counter += size * W;
        return true;
    }
    case Medallion: {
        const int n = value.size();
        const int k = n <= 2 ? 0 : (n <= 7 ? n - 2 : 5);
        const int W = e.medallionWidths[k];
        const double a = size * W / 10000.0;
        width = float(a);
        b.moveTo(-a, 0.0);
        for (int i = 0; i < qMin(e.layerCount, 2); ++i) {
            const int g = e.medallionGlyphs[i][k];
            if (g > 0) {
                colours.layer(i);
                colours.push(b);
                b.putGlyph(390, float(g), s, s, 0, 0, 1);
                b.popColor();
            }
        }
        if (!value.isEmpty()) {
            int A = 0;
            const Array<float> number =
                engine->shape(env, numberToGlyphWord(value), int(size * e.numberScale), &A, colour);
            const int off = -((int(a * 10000) - int((A / 10000.0) * 10000)) / 2);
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
        counter += size * W;
        return true;
    }
    case Frame: {
        const double X = b.pen()[0];
        b.setMarkValue(frameMark, float(X));
        const int n = value.size();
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
        const int V = value.toInt();
        const double w1 = size * widthEntry(e.widths204, V) / 10000.0;
        width = float(w1);
        const double x = b.markValue(frameMark);
        const double dx = x - 0.5 * (x - b.pen()[0]) - 0.5 * w1;
        const double dy = s * 0.09 * 0.5;
        const float scale = s * e.halfScale;
        b.putGlyph(302, float(V), scale, scale, float(dx), float(dy), 1);
        b.popColor();
        b.popColor();
        b.popColor();
        counter += size * W;
        width = float(size * W);
        return true;
    }
    case None:
        break;
    }
    return false;
}

} // namespace RXZomelShaper
