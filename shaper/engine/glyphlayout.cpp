// The layout pass: reads a glyph word token by token and draws it right to left.
#include "shaper/codes/glyphnametable.h"
#include "shaper/engine/glyphplacement.h"
#include "shaper/engine/glyphstreambuilder.h"
#include "shaper/engine/shaperengine.h"
#include "shaper/host/shaperhost.h"

#include <QStringList>

#include <cmath>

namespace RXZomelShaper {

namespace {

const QString consonantChars = QStringLiteral("0123456789+-.");
const QString vowelChars = QStringLiteral("0123456789+-;");
const QString scaleChars = QStringLiteral("0123456789%;");
// Every mark moves this far left of its anchor before it is placed.
const int markNudge = 7;

// The argument of a directive: the token without its opening and its last character.
QString directiveArgument(const QString& token, int openingLength)
{
    return token.mid(openingLength, token.size() - openingLength - 1);
}

// A rejected argument is reported and replaced so the word still draws.
QString checked(IEnvironment* env, const QString& argument, const QString& allowed, const QString& message,
                const QString& token, const QString& replacement)
{
    if (checkArgument(argument, allowed) == 0)
        return argument;
    if (env)
        env->reportError(message + token);
    return replacement;
}

bool isNumberTag(const QString& token)
{
    if (token.size() != 5 || token.at(0) != QLatin1Char('<') || token.at(4) != QLatin1Char('>'))
        return false;
    for (int i = 1; i < 4; ++i)
        if (!token.at(i).isDigit() || token.at(i).unicode() > 127)
            return false;
    return true;
}

// One word's layout: the pen, the width counter and what is known about the
// marks since the last letter, with a named step for each kind of token.
class WordLayout {
public:
    WordLayout(ShaperEngine& engine, IEnvironment* env, int size, int& w, const CmykColor& colour)
        : engine(engine), env(env), size(size), w(w), colour(colour), builder(-1.0f), place(engine, builder, m, size),
          names(engine.nameTable.get()), spaceStep(size * 0.03529412 / 10), kerningStep(size * 0.08352941 / 10)
    {
    }

    void setScales(float largeScale, float smallScale)
    {
        if (largeScale < 1) {
            const int t = int(100 - largeScale);
            m.lowerShift = t / 5;
            m.autoScale = true;
        } else {
            m.lowerShift = 0;
            m.autoScale = false;
            largeScale = 0;
        }
        if (smallScale < 1)
            m.autoScale = true;
        else
            smallScale = 0;
        m.largeScale = largeScale;
        m.smallScale = smallScale;
    }

    Array<float> run(const QString& word)
    {
        w = 0;
        builder.newSection(0, 0, colour.cyan, colour.magenta, colour.yellow, colour.black, -1, -1, -1, -1);
        // The word is read from `at` on; what lies before it is done.
        rest = word;
        at = 0;
        // The first "+" at or after `at` (-1: none), looked for again only once passed.
        int plus = rest.indexOf(QLatin1Char('+'));
        while (at < rest.size()) {
            // Every shorthand holds a "+": without one there is nothing to expand.
            if (plus >= 0 && plus < at)
                plus = rest.indexOf(QLatin1Char('+'), at);
            if (plus >= 0) {
                rest = rest.mid(at);
                at = 0;
                for (int k = 1; k <= 3; ++k)
                    rest.replace(engine.gapShorthands[k], engine.gapExpansions[k]);
                plus = rest.indexOf(QLatin1Char('+'));
            }
            int blank = rest.indexOf(QLatin1Char(' '), at);
            if (blank < 0)
                blank = rest.size();
            QString token = rest.mid(at, blank - at);
            at = blank + 1;
            if (!token.isEmpty())
                take(token);
        }
        return builder.finish();
    }

private:
    // The rules in the order they are tried; the first that takes the token decides.
    void take(QString token)
    {
        if (directive(token) || decoration(token) || kashida(token))
            return;
        m.bang = token.startsWith(QLatin1Char('!'));
        if (m.bang)
            token.remove(0, 1);
        if (token == QLatin1String("vg")) {
            builder.moveTo(-112.0 * size / 10000, 0.0);
            w = int(double(w) + double(size) * 112);
            return;
        }
        if (glyphRecord(token) || codeRecord(token))
            return;
        numberGlyph(token);
    }

    // Pen moves and the state for the marks that follow.
    bool directive(const QString& token)
    {
        if (token == QLatin1String("kerning")) {
            builder.moveTo(kerningStep, 0.0);
            w -= int(kerningStep * 10000);
        } else if (token == QLatin1String("space")) {
            builder.moveTo(-spaceStep, 0.0);
            w += int(spaceStep * 10000);
        } else if (token == QLatin1String("noacc")) {
            m.slot += 1;
        } else if (token == QLatin1String("nodot")) {
            m.noDot = true;
        } else if (token.size() < 2 || token.at(0) != QLatin1Char('<')) {
            return false; // every other directive opens with "<"
        } else if (token.at(1) == QLatin1Char('p')) {
            consonantShift(token);
        } else if (token.at(1) == QLatin1Char('k') || token.startsWith(QLatin1String("<color"))) {
        } else if (token.at(1) == QLatin1Char('+') || token.at(1) == QLatin1Char('-')) {
            vowelShifts(token);
        } else if (token.at(1) == QLatin1Char('%')) {
            markScale(token);
        } else {
            return false;
        }
        return true;
    }

    void consonantShift(const QString& token)
    {
        const QString arg = checked(env, directiveArgument(token, 2), consonantChars,
                                    QStringLiteral("Error in consonant positioning: "), token, QStringLiteral("+0"));
        const double v = double(arg.toFloat());
        const double d = v * size / 1000;
        builder.moveTo(-d, 0.0);
        // Like every other step, the width grows by 10000 times the pen's move.
        w += int(d * 10000);
    }

    void vowelShifts(const QString& token)
    {
        const QString arg = checked(env, directiveArgument(token, 1), vowelChars,
                                    QStringLiteral("Error in vowel positioning: "), token, QStringLiteral("+100+100"));
        int n = 0;
        int from = 0;
        while (from <= arg.size()) {
            const int semi = arg.indexOf(QLatin1Char(';'), from);
            const QString element = semi < 0 ? arg.mid(from) : arg.mid(from, semi - from);
            const QChar sign = element.isEmpty() ? QChar() : element.at(0);
            const QString body = element.mid(1);
            int k = body.indexOf(QLatin1Char('+'));
            if (k < 0)
                k = body.indexOf(QLatin1Char('-'));
            int horizontal;
            if (k >= 0) {
                horizontal = body.left(k).toInt();
                lastVertical = body.mid(k + 1).toInt();
                if (body.at(k) == QLatin1Char('-'))
                    lastVertical = -lastVertical;
            } else {
                horizontal = body.toInt();
            }
            if (sign == QLatin1Char('-'))
                horizontal = -horizontal;
            n += 1;
            if (n <= 5) {
                m.xAdj[n] = horizontal;
                m.yAdj[n] = lastVertical;
            }
            if (semi < 0 || semi + 1 >= arg.size())
                break;
            from = semi + 1;
        }
    }

    void markScale(const QString& token)
    {
        const QString arg = checked(env, directiveArgument(token, 2), scaleChars, QStringLiteral("Error using % : "),
                                    token, QStringLiteral("100"));
        const int semi = arg.indexOf(QLatin1Char(';'));
        if (semi < 0) {
            m.scale = arg.toInt() / 100.0f;
            m.scaleMode = 1;
            return;
        }
        const int a = arg.left(semi).toInt();
        const int b = arg.mid(semi + 1).toInt();
        if (b > 0) {
            m.scale = b / 100.0f;
            m.nextScale = a / 100.0f;
            m.scaleMode = 2;
        } else {
            m.scale = a / 100.0f;
            m.scaleMode = 1;
        }
    }

    // Ornament tags, and the two case tags that draw nothing.
    bool decoration(const QString& token)
    {
        if (token.size() > 2) {
            float tagWidth = 0;
            // The tags get the colour without the caller's override flag.
            const CmykColor tagColour(colour.cyan, colour.magenta, colour.yellow, colour.black);
            if (ShaperEngine::putDecoration(&engine, token, env, size, w, tagWidth, tagColour, builder))
                return true;
        }
        return token.size() == 4 && (token == QLatin1String("<lu>") || token == QLatin1String("<le>"));
    }

    bool kashida(const QString& token)
    {
        if (!token.contains(QLatin1String("kash")))
            return false;
        int k = 0;
        while (k < 4 && token != engine.kashidaNames[k])
            ++k;
        if (k == 4)
            return false;
        place.drawKashida(float(size) / 10.0f, engine.kashidaLengths[k]);
        w += int(double(size) * engine.kashidaLengths[k]);
        return true;
    }

    // A letter by its glyph record, with the dots the record places.
    bool glyphRecord(const QString& token)
    {
        const int glyph = names && !token.isEmpty() ? engine.glyphNamed(token) : 0;
        if (glyph <= 0)
            return false;
        place.putLetter(names->glyphCode.at(glyph));
        m.lamAlef = token == QLatin1String("l/a-u") || token == QLatin1String("l/a-f");
        m.onTatweel = token == QLatin1String("tatw");
        w += int(double(names->glyphWidth.at(glyph)) * size);
        m.markCount = 0;
        m.hasAbove = false;
        m.lastMarkCode = 0;
        if (m.noDot)
            m.noDot = false;
        else
            putDots(glyph);
        m.beforePrevious = m.previousBase;
        m.previousBase = m.lastBase;
        m.lastBase = glyph;
        m.nextBase = -1;
        m.slot = 0;
        return true;
    }

    void putDots(int glyph)
    {
        const int slotCount = qMin(names->glyphSlots.at(glyph), 5);
        for (int j = 1; j <= slotCount; ++j) {
            m.highDot[j] = m.dotAbove[j] = m.dotBelow[j] = false;
            if (j <= 3 && names->dotCode[j].at(glyph) > 0) {
                m.x = names->dotX[j].at(glyph);
                m.y = names->dotY[j].at(glyph);
                m.pending = false;
                place.placeMark(names->dotCode[j].at(glyph), j, 2);
            }
        }
    }

    // A code record: a standalone glyph, or a mark on the last letter.
    bool codeRecord(const QString& token)
    {
        const int code = names && !token.isEmpty() ? engine.codeNamed(token) : 0;
        if (code <= 0)
            return false;
        if (names->codeKind.at(code) == CodeClass::Standalone) {
            w += int(double(names->codeWidth.at(code)) * size);
            place.putLetter(names->codeGlyph.at(code));
        } else {
            putMark(code);
        }
        return true;
    }

    void putMark(int code)
    {
        using namespace CodeClass;
        const int kind = names->codeKind.at(code);
        const int glyphCode = names->codeGlyph.at(code);
        const bool onSameSlot = m.bang && m.slot != 0;
        // A high sign that follows a mark of its letter goes on top of it,
        // as the font stacks it, not beside it.
        const bool stack = onSameSlot && kind == MarkAbove && names->codeStacks.at(code) && m.hasAbove;
        // A high sign hangs over its letter at the font's height for it, never
        // beside it; a mark that the font raises only after another mark (the
        // superscript alef after a fatha) is raised there and stands beside it.
        const bool stacking = names->codeStacks.at(code);
        int hang = kind == MarkAbove ? names->codeHang.at(code) : 0;
        if (!stacking && !onSameSlot)
            hang = 0;
        if (!onSameSlot)
            m.slot += 1;
        if (m.slot > names->glyphSlots.at(m.lastBase))
            return; // no free slot on the last letter
        const int s = qMin(m.slot, 5);
        const int base = m.lastBase;
        // A second mark goes where the font sets it against the first; a mark
        // alone, where the font sets it on this letter when its anchors say otherwise.
        QPoint at;
        if (onSameSlot && m.lastMarkCode && secondMarkPlace(base, s, code, &at)) {
            placeAt(code, m.placedX + at.x() - markNudge, m.placedY + at.y());
            return;
        }
        if (!onSameSlot && m.beforePrevious && names->afterTwoCodes.at(base).test(code)) {
            const auto afterTwo = names->markAfterTwo.constFind(GlyphNameTable::markAfterTwoKey(
                names->plainRecord.at(m.beforePrevious), names->plainRecord.at(m.previousBase), base, s, code));
            if (afterTwo != names->markAfterTwo.constEnd()) {
                placeAt(code, afterTwo->x(), afterTwo->y());
                return;
            }
        }
        if (!onSameSlot && m.previousBase) {
            const auto inContext =
                names->markContexts.constFind(GlyphNameTable::markContextKey(m.previousBase, base, s, code));
            if (inContext != names->markContexts.constEnd()) {
                placeAt(code, inContext->x(), inContext->y());
                return;
            }
        }
        if (!onSameSlot && names->nextContextCodes.at(base).test(code)) {
            if (m.nextBase < 0)
                m.nextBase = nextLetter();
            const auto inContext =
                names->markNextContexts.constFind(GlyphNameTable::markContextKey(m.nextBase, base, s, code));
            if (m.nextBase > 0 && inContext != names->markNextContexts.constEnd()) {
                placeAt(code, inContext->x(), inContext->y());
                return;
            }
        }
        const auto own = onSameSlot ? names->markPlaces.constEnd()
                                    : names->markPlaces.constFind(GlyphNameTable::markPlaceKey(base, s, code));
        if (own != names->markPlaces.constEnd()) {
            placeAt(code, own->x(), own->y());
            return;
        }
        if (kind == MarkAbove || kind == MarkAboveShifted || kind == MarkBeside) {
            m.x = names->anchor1[s].at(base);
            if (kind != MarkBeside) {
                if (m.bang && !stack && !(hang > 0 && stacking) && !m.onTatweel && !m.dotAbove[s] && !m.dotBelow[s])
                    m.x += 50;
                m.y = names->anchor2[s].at(base);
            }
        } else {
            m.x = names->anchor3[s].at(base);
            m.y = names->anchor4[s].at(base) + names->codeShift.at(code);
        }
        if (kind > MarkAbove && (glyphCode == 9 || glyphCode == 20))
            m.y += m.lowerShift - 23;
        m.pending = true;
        m.markCount = 0;
        m.x += markNudge;
        place.placeMark(glyphCode, m.slot, 4, kind == MarkAbove || kind == MarkAboveShifted, names->codeHeight.at(code),
                        stack, hang);
        m.lastMarkCode = code;
    }

    bool isKashida(const QString& token) const
    {
        for (const QString& name : engine.kashidaNames)
            if (token == name)
                return true;
        return false;
    }

    // The glyph record of the next letter of the word, 0 when none follows: the
    // tokens ahead read as `take` reads them, without drawing.
    int nextLetter() const
    {
        int from = at;
        while (from < rest.size()) {
            int blank = rest.indexOf(QLatin1Char(' '), from);
            if (blank < 0)
                blank = rest.size();
            int start = from;
            from = blank + 1;
            if (start < blank && rest.at(start) == QLatin1Char('!'))
                ++start;
            if (start == blank || rest.at(start) == QLatin1Char('<'))
                continue;
            // The token read in place, without a copy.
            const QString token = QString::fromRawData(rest.constData() + start, blank - start);
            if (isKashida(token))
                continue;
            // Marks, most of what stands between two letters, are known by their code.
            const int code = engine.codeNamed(token);
            if (code > 0 && names->codeKind.at(code) >= CodeClass::FirstMark)
                continue;
            const int glyph = engine.glyphNamed(token);
            if (glyph > 0)
                return glyph;
            if (code > 0 && names->codeKind.at(code) == CodeClass::Standalone)
                return 0;
        }
        return 0;
    }

    // The second mark's place from the last mark's: on this letter, or as on a beh.
    bool secondMarkPlace(int base, int slot, int code, QPoint* at) const
    {
        if (m.previousBase && names->pairAfterCodes.at(base).test(code)) {
            const auto after = names->markPairsAfter.constFind(
                GlyphNameTable::markPairAfterKey(m.previousBase, base, slot, m.lastMarkCode, code));
            if (after != names->markPairsAfter.constEnd()) {
                *at = after.value();
                return true;
            }
        }
        auto own = names->markPairs.constFind(GlyphNameTable::markPairKey(base, slot, m.lastMarkCode, code));
        if (own != names->markPairs.constEnd()) {
            *at = own.value();
            return true;
        }
        auto usual = names->markStacks.constFind(quint32(m.lastMarkCode) << 8 | quint32(code));
        if (usual == names->markStacks.constEnd())
            return false;
        *at = usual.value();
        return true;
    }

    // A mark at a place the font gives it, in anchor units.
    void placeAt(int code, int x, int y)
    {
        const int kind = names->codeKind.at(code);
        const int glyphCode = names->codeGlyph.at(code);
        m.x = x;
        m.y = y;
        if (kind > CodeClass::MarkAbove && (glyphCode == 9 || glyphCode == 20))
            m.y += m.lowerShift - 23;
        m.pending = true;
        m.markCount = 0;
        m.x += markNudge;
        place.placeMark(glyphCode, m.slot, 4, kind == CodeClass::MarkAbove || kind == CodeClass::MarkAboveShifted,
                        names->codeHeight.at(code));
        m.lastMarkCode = code;
    }

    // '<ddd>': a glyph of the ornament set by its number.
    void numberGlyph(const QString& token)
    {
        if (!isNumberTag(token))
            return;
        const int n = token.mid(1, 3).toInt();
        if (n >= 1 && n <= 300) {
            // One advance, as the pen moves.
            w += int(double(engine.widths204[n]) * size);
            place.putLetter(n + 600);
        }
    }

    ShaperEngine& engine;
    IEnvironment* env;
    const int size;
    int& w;
    const CmykColor& colour;
    GlyphStreamBuilder builder;
    MarkState m;
    GlyphPlacement place;
    const GlyphNameTable* names;
    const double spaceStep;
    const double kerningStep;
    // The vertical offset an element without one inherits, across directives.
    int lastVertical = 0;
    // The word from the token being taken on, and where the next token starts.
    QString rest;
    int at = 0;
};

} // namespace

Array<float> ShaperEngine::layoutText(IEnvironment* env, QString word, int size, int* width, const CmykColor& colour,
                                      float largeScale, float smallScale)
{
    word = word.toLower();
    ensureInitialized();
    int dummy = 0;
    WordLayout layout(*this, env, size, width ? *width : dummy, colour);
    layout.setScales(largeScale, smallScale);
    return layout.run(word);
}

} // namespace RXZomelShaper
