#include "tools/shaperdata/codefile.h"

#include "shaper/codes/codealphabet.h"
#include "shaper/codes/lamalef.h"

#include <QDataStream>
#include <QHash>
#include <QTextCodec>

#include <algorithm>
#include <cmath>

namespace shaperdata {

namespace {

const int markUnit = 5;       // design units per mark unit (size / 2000 against size / 10000)
const int markNudge = 7;      // the layout moves every mark this far before placing it
const int lowerMarkShift = 4; // and kasra and kasratan 4 units down (lowerShift 19 - 23)
// A mark's own place is kept where it differs from the usual one by more than
// this (mark units: 0.05 em), a third of what a misplaced mark is off by.
const int placeTolerance = 10;

// Fixed rows of the engine's width tables.
const QMap<int, int> fixed204 = {{1, 1329}, {5, 1000}, {10, 750}, {224, 164}};
const QMap<int, int> fixed390 = {{176, 213}, {177, 570}, {178, 570}, {198, 388}, {199, 388}};

struct Mark {
    int code; // byte code of the alphabet
    const char* name;
    int glyph;      // glyph code (set 302)
    int kind;       // 11: anchored above, 12: anchored below
    uint character; // 0 for the shadda pairs
};

const Mark marks[] = {
    {0x70, "e", 8, 11, 0x064E},
    {0x71, "en", 12, 11, 0x064B},
    {0x72, "i", 9, 12, 0x0650},
    {0x73, "in", 20, 12, 0x064D},
    {0x74, "o", 10, 11, 0x064F},
    {0x75, "on", 13, 11, 0x064C},
    {0x76, "shadd", 18, 11, 0x0651},
    {0x7E, "sukun", 11, 11, 0x0652},
    // A shadda with its vowel above, as the shadda rule joins them ("shadd !e" ->
    // "shadd/e"); their glyphs are the plan's shadda pairs. The font hangs a kasra
    // under the letter, shadda or not, so there is no pair for kasra or kasratan:
    // the rule leaves them apart and each goes to its own anchor.
    {0xB0, "shadd/e", 18, 11, 0},
    {0xB2, "shadd/o", 18, 11, 0},
    {0xB3, "shadd/en", 18, 11, 0},
    {0xB5, "shadd/on", 18, 11, 0},
    // and with an open tanween above (U+065E, U+0657)
    {0xB1, "shadd/mark-065e", 18, 11, 0},
    {0xB4, "shadd/mark-0657", 18, 11, 0},
};

struct Spacing {
    int code;
    const char* name;
    int glyph;
};

// Digits and punctuation; the markup writes them as one-character tokens.
const Spacing spacings[] = {
    {0x30, "0", 348},
    {0x31, "1", 349},
    {0x32, "2", 350},
    {0x33, "3", 351},
    {0x34, "4", 352},
    {0x35, "5", 353},
    {0x36, "6", 354},
    {0x37, "7", 355},
    {0x38, "8", 356},
    {0x39, "9", 357},
    {0x28, "(", 40},
    {0x29, ")", 41},
    {0x2A, "*", 42},
    {0x2C, "comma", 44},
    {0x2D, "-", 45},
    {0x2E, ".", 46},
    {0x2F, "/", 47},
    {0x3A, ":", 58},
    {0x3F, "?", 63},
    {0x26, "guillemet-left", 93},
    {0x25, "guillemet-right", 91},
    {0xA0, "[", 91},
    {0xA1, "]", 93},
    {0xA2, "{", 123},
    {0xA3, "}", 125},
    {0xA4, "%", 37},
};

struct LamAlef {
    const char* planName;
    const char* stem;
};

// In the order of the alef codes 41..44.
const LamAlef lamAlefs[] = {
    {"lam-alef", "l/a"},
    {"lam-alef-hamza", "l/a-hmz"},
    {"lam-alef-hamza-below", "l/a-hmzb"},
    {"lam-alef-madda", "l/a-mad"},
};

const char* formSuffix(const QString& form)
{
    if (form == QLatin1String("fina"))
        return "-f";
    if (form == QLatin1String("init"))
        return "-i";
    if (form == QLatin1String("medi"))
        return "-m";
    return "-u";
}

int round(double v)
{
    return int(std::lround(v));
}

const LetterForm* findForm(const GlyphPlan& plan, const QString& name)
{
    for (const LetterForm& f : plan.letters)
        if (f.name == name)
            return &f;
    return nullptr;
}

// Where the font's own mark attachment (GPOS mark-to-base and mark-to-ligature)
// puts the ink centre of a mark on letter j of the form: from the form's origin,
// design units, y down. False when the font does not attach it there.
// Several marks (a shadda with its vowel) give the centre of all their ink.
// `others` go on letter othersOn of the form meanwhile, as the text of the form has them.
bool fontMarkCentre(const FontSource& font, const LetterForm& form, int j, const QString& marks, QPointF* centre,
                    QVector<QRectF>* each = nullptr, const QString& others = QString(), int othersOn = -1)
{
    const int at = form.text.indexOf(form.core);
    if (at < 0 || j < 0 || j >= form.core.size() || form.fontGlyphs.isEmpty() || marks.isEmpty())
        return false;
    const int insertAt = at + j + 1;
    QString text = form.text.left(insertAt) + marks + form.text.mid(insertAt);
    int othersSize = 0;
    if (!others.isEmpty() && othersOn >= 0 && othersOn < form.core.size() && othersOn != j) {
        text.insert(at + othersOn + 1 + (othersOn > j ? marks.size() : 0), others);
        othersSize = others.size();
    }
    const int marksAt = insertAt + (othersOn >= 0 && othersOn < j ? othersSize : 0);
    const unsigned markFrom = unsigned(text.left(marksAt).toUtf8().size());
    const unsigned markTo = markFrom + unsigned(marks.toUtf8().size());
    const unsigned coreFrom = unsigned(text.left(at).toUtf8().size());
    const unsigned coreTo = unsigned(text.left(at + form.core.size() + marks.size() + othersSize).toUtf8().size());
    const QVector<PlacedGlyph> shaped = font.shape(text, true);
    QVector<const PlacedGlyph*> placedMarks;
    const PlacedGlyph* origin = nullptr;
    const PlacedGlyph* firstBase = nullptr;
    for (const PlacedGlyph& g : shaped) {
        if (g.cluster >= markFrom && g.cluster < markTo) {
            if (!font.outline(g.glyph).isEmpty())
                placedMarks.append(&g);
            continue;
        }
        if (g.cluster < coreFrom || g.cluster >= coreTo)
            continue;
        if (!origin && g.glyph == form.fontGlyphs.first().glyph)
            origin = &g;
        if (!firstBase && g.advance > 0)
            firstBase = &g;
    }
    if (!origin)
        origin = firstBase;
    if (placedMarks.isEmpty() || !origin)
        return false;
    QRectF ink;
    if (each)
        *each = QVector<QRectF>(marks.size());
    for (const PlacedGlyph* placed : placedMarks) {
        const QPointF offset = placed->position - origin->position + form.fontGlyphs.first().position;
        const QRectF b = font.outline(placed->glyph).bounds().translated(offset.x(), -offset.y());
        ink = ink.united(b);
        // Every mark of the list takes two bytes.
        const int k = int(placed->cluster - markFrom) / 2;
        if (each && k >= 0 && k < marks.size())
            (*each)[k] = (*each)[k].united(b);
    }
    *centre = ink.center();
    return true;
}

// Pairs of marks on one letter that the Uthmani text writes: a vowel, tanween,
// sukun or sign with the small high and low signs, the madda and the pause signs
// after it.
const QVector<QPair<uint, uint>>& measuredPairs()
{
    static const QVector<QPair<uint, uint>> pairs = [] {
        QVector<QPair<uint, uint>> p;
        // The pause signs after a vowel, tanween, sukun or madda.
        const uint firsts[] = {0x064B, 0x064C, 0x064D, 0x064E, 0x064F, 0x0650, 0x0652, 0x0653, 0x065E, 0x06E1};
        for (const uint a : firsts)
            for (uint b = 0x06D6; b <= 0x06DC; ++b)
                p << qMakePair(a, b);
        // The superscript alef after a fatha and the madda after it, the small
        // high and low meem after a vowel, the small high seen and the madda
        // after sukun, hamza with its vowel or tanween.
        const uint others[][2] = {{0x064E, 0x0670}, {0x0670, 0x0653}, {0x0650, 0x06ED}, {0x064D, 0x06ED},
                                  {0x064E, 0x06E2}, {0x064F, 0x06E2}, {0x064C, 0x06E2}, {0x0650, 0x06E2},
                                  {0x06E1, 0x06DC}, {0x06E1, 0x06E4}, {0x064E, 0x06E4}, {0x0652, 0x06E4},
                                  {0x0654, 0x064E}, {0x0654, 0x064F}, {0x0654, 0x0650}, {0x0654, 0x0657},
                                  {0x0654, 0x06E1}, {0x0655, 0x0650}, {0x0655, 0x0656}, {0x0651, 0x0657}};
        for (const auto& o : others)
            p << qMakePair(o[0], o[1]);
        return p;
    }();
    return pairs;
}

// The combining marks of the Arabic block that the code alphabet may carry.
const QVector<uint>& markCharacters()
{
    static const QVector<uint> marks = [] {
        QVector<uint> m;
        for (uint c = 0x064B; c <= 0x065F; ++c)
            m << c;
        m << 0x0670;
        for (uint c = 0x06D6; c <= 0x06ED; ++c)
            if (c != 0x06DD && c != 0x06DE && c != 0x06E5 && c != 0x06E6 && c != 0x06E9)
                m << c;
        return m;
    }();
    return marks;
}

// Anchors name where a mark's ink centre goes, per letter slot: the font's
// placement of fatha (above) and kasra (below) on that letter of the form.
void measureAnchors(const FontSource& font, const LetterForm& form, int width, int slotCount, GlyphRecordData& r)
{
    QPointF above(width / 2.0, -600), below(width / 2.0, 250);
    // Alef maksura carries no vowel of its own but the superscript alef, which
    // the font sets low on it, in its bowl's hollow: its mark above goes there.
    // The tatweel with its superscript alef carries the madda on the alef's top.
    const bool tatweelAlef = form.name.startsWith(QLatin1String("tatweel-alef"));
    const uint aboveMark = form.core == QString(QChar(0x0649)) ? 0x0670 : tatweelAlef ? 0x0653 : 0x064E;
    // The marked name of God carries a shadda with its vowel on its second lam,
    // which the font sets lower than a vowel alone.
    const bool allah = form.name.startsWith(QLatin1String("allah-marked."));
    for (int j = 0; j < 5; ++j) {
        if (j < slotCount) {
            QPointF c;
            // An alef maksura in a pair takes its superscript alef too.
            const uint mark = j < form.core.size() && form.core[j] == QChar(0x0649) ? 0x0670 : aboveMark;
            const QString marks = allah && j == 1 ? QString(QChar(0x0651)) + QChar(0x064E) : QString(QChar(mark));
            if (fontMarkCentre(font, form, tatweelAlef ? form.core.size() - 1 : j, marks, &c))
                above = c;
            if (fontMarkCentre(font, form, j, QString(QChar(0x0650)), &c))
                below = c;
        }
        r.anchor1[j] = round((width - above.x()) / markUnit) - markNudge;
        r.anchor2[j] = round(-above.y() / markUnit);
        r.anchor3[j] = round((width - below.x()) / markUnit) - markNudge;
        r.anchor4[j] = round(-below.y() / markUnit) + lowerMarkShift;
    }
    // Each mark alone on each letter where the font attaches it; the code file
    // keeps those that the anchors above do not place as the font does.
    r.markCentres.clear();
    if (tatweelAlef)
        return;
    // The marked name of God is drawn only under its second lam's shadda: the
    // marks of its other letters are measured beside it.
    const QString others = allah ? QString(QChar(0x0651)) + QChar(0x064E) : QString();
    const int othersOn = allah ? 1 : -1;
    for (int j = 0; j < qMin(slotCount, 5); ++j)
        for (const uint mark : markCharacters()) {
            QPointF c;
            if (fontMarkCentre(font, form, j, QString(QChar(mark)), &c, nullptr, others, othersOn))
                r.markCentres.append(MarkCentreData{j + 1, mark, round((width - c.x()) / markUnit) - markNudge,
                                                    round(-c.y() / markUnit)});
        }
    r.markPairs.clear();
    for (int j = 0; j < qMin(slotCount, 5); ++j)
        for (const QPair<uint, uint>& p : measuredPairs()) {
            QPointF c;
            QVector<QRectF> each;
            if (!fontMarkCentre(font, form, j, QString(QChar(p.first)) + QChar(p.second), &c, &each, others, othersOn)
                || each[0].isEmpty() || each[1].isEmpty())
                continue;
            const QPointF d = each[1].center() - each[0].center();
            r.markPairs.append(
                MarkPairData{j + 1, p.first, p.second, round(-d.x() / markUnit), round(-d.y() / markUnit)});
        }
}

} // namespace

void measureFormAnchors(const FontSource& font, const LetterForm& form, int width, int slotCount, GlyphRecordData& r)
{
    measureAnchors(font, form, width, slotCount, r);
}

namespace {

GlyphRecordData letterRecord(const GlyphPlan& plan, const FontSource& font, const LetterForm& form, const QString& name,
                             int slotCount, QStringList& problems)
{
    GlyphRecordData r;
    r.name = name;
    r.code = glyphCodeOf(form.set, form.slot);
    r.slotCount = slotCount;
    r.width = round(plan.sets.value(form.set).value(form.slot).advance);
    // Each letter's dot (or hamza, or madda) goes to that letter's slot: a
    // lam-alef's hamza to its alef, a pair's dots to its first letter.
    for (const MarkUse& m : form.marks) {
        const int j = qBound(0, m.letter, qMin(slotCount, 3) - 1);
        if (r.dot[j] != 0) {
            problems << QStringLiteral("%1: a second mark for letter %2 is left out").arg(name).arg(j + 1);
            continue;
        }
        r.dot[j] = glyphCodeOf(m.set, m.slot);
        r.dotX[j] = round((r.width - m.offset.x()) / markUnit);
        r.dotY[j] = round(-m.offset.y() / markUnit);
    }
    measureAnchors(font, form, r.width, slotCount, r);
    return r;
}

// Whether the font draws the mark above a fatha on a beh, clear of it: a mark
// that stacks over the vowel rather than taking its place.
bool fontStacksOverVowel(const FontSource& font, uint mark)
{
    const QString text = QString(QChar(0x0628)) + QChar(0x064E) + QChar(mark);
    // Clusters are UTF-8 offsets: the beh and the fatha take two bytes each.
    QRectF vowel, ink;
    for (const PlacedGlyph& g : font.shape(text, true)) {
        const QRectF b = font.outline(g.glyph).bounds().translated(g.position.x(), -g.position.y());
        if (g.cluster == 2)
            vowel = vowel.united(b);
        else if (g.cluster == 4)
            ink = ink.united(b);
    }
    // Clear of it, or touching it within a fiftieth of an em.
    return !vowel.isEmpty() && !ink.isEmpty() && ink.bottom() <= vowel.top() + 20;
}

// Where the font hangs a high sign over a beh without a vowel: its ink centre,
// in mark units above the baseline.
int fontHangHeight(const FontSource& font, uint mark)
{
    const QString text = QString(QChar(0x0628)) + QChar(mark);
    QRectF ink;
    for (const PlacedGlyph& g : font.shape(text, true))
        if (g.cluster == 2)
            ink = ink.united(font.outline(g.glyph).bounds().translated(g.position.x(), -g.position.y()));
    return ink.isEmpty() ? 0 : round(-ink.center().y() / markUnit);
}

// Where the font sets a mark that follows a fatha on a beh: its ink centre in
// mark units above the baseline.
int fontHangAfterFatha(const FontSource& font, uint mark)
{
    const QString text = QString(QChar(0x0628)) + QChar(0x064E) + QChar(mark);
    QRectF ink;
    for (const PlacedGlyph& g : font.shape(text, true))
        if (g.cluster == 4)
            ink = ink.united(font.outline(g.glyph).bounds().translated(g.position.x(), -g.position.y()));
    return ink.isEmpty() ? 0 : round(-ink.center().y() / markUnit);
}

// The font's ink centre of a mark on a beh, design units, y down.
QPointF fontMarkOnBeh(const FontSource& font, uint mark)
{
    const QString text = QString(QChar(0x0628)) + QChar(mark);
    QRectF ink;
    for (const PlacedGlyph& g : font.shape(text, true))
        if (g.cluster == 2)
            ink = ink.united(font.outline(g.glyph).bounds().translated(g.position.x(), -g.position.y()));
    return ink.center();
}

// How much higher than the kasra the font sets a mark below, in mark units.
int fontShiftBelow(const FontSource& font, uint mark)
{
    return round((fontMarkOnBeh(font, 0x0650).y() - fontMarkOnBeh(font, mark).y()) / markUnit);
}

// How the font sets a second mark of a letter against the first: on a beh, the
// second's ink centre from the first's, for the pairs measured on every letter.
QVector<MarkStackData> markStacks(const FontSource& font, const QMap<int, CodeRecordData>& codes)
{
    const QChar beh(0x0628);
    auto centres = [&](const QString& marks) {
        QVector<QRectF> ink(marks.size());
        for (const PlacedGlyph& g : font.shape(QString(beh) + marks, true)) {
            const int k = int(g.cluster) / 2 - 1; // two bytes a character
            if (k >= 0 && k < marks.size())
                ink[k] = ink[k].united(font.outline(g.glyph).bounds().translated(g.position.x(), -g.position.y()));
        }
        return ink;
    };
    QVector<MarkStackData> out;
    for (auto a = codes.constBegin(); a != codes.constEnd(); ++a) {
        if (a->kind < 11 || a->character == 0)
            continue;
        for (auto b = codes.constBegin(); b != codes.constEnd(); ++b) {
            if (b->kind < 11 || b->character == 0 || b == a)
                continue;
            if (!measuredPairs().contains(qMakePair(a->character, b->character)))
                continue;
            const QVector<QRectF> both = centres(QString(QChar(a->character)) + QChar(b->character));
            if (both[0].isEmpty() || both[1].isEmpty())
                continue;
            const QPointF d = both[1].center() - both[0].center();
            out.append(MarkStackData{a.key(), b.key(), round(-d.x() / markUnit), round(-d.y() / markUnit)});
        }
    }
    return out;
}

// The ink height of a mark glyph of set 302, in mark units.
int markHeight(const GlyphPlan& plan, int glyph)
{
    return round(plan.sets.value(302).value(glyph).outline.bounds().height() / markUnit);
}

} // namespace

const QVector<AlphabetLetter>& alphabetLetters()
{
    static const QVector<AlphabetLetter> letters = {
        {0x41, "alef", "a", false},
        {0x42, "alef-hamza", "a-hmz", false},
        {0x43, "alef-hamza-below", "a-hmzb", false},
        {0x44, "alef-madda", "a-mad", false},
        {0x46, "beh", "b", true},
        {0x47, "teh", "t", true},
        {0x48, "theh", "th", true},
        {0x4A, "jeem", "j", true},
        {0x4B, "hah", "h", true},
        {0x4C, "khah", "kh", true},
        {0x4E, "dal", "d", false},
        {0x4F, "thal", "dh", false},
        {0x50, "reh", "r", false},
        {0x51, "zain", "z", false},
        {0x53, "seen", "s", true},
        {0x54, "sheen", "sh", true},
        {0x55, "sad", "sa", true},
        {0x56, "dad", "da", true},
        {0x57, "tah", "ta", true},
        {0x58, "zah", "za", true},
        {0x59, "ain", "ay", true},
        {0x5A, "ghain", "gh", true},
        {0x5B, "feh", "f", true},
        {0x5D, "qaf", "q", true},
        {0x5E, "kaf", "k", true},
        {0x5F, "lam", "l", true},
        {0x60, "meem", "m", true},
        {0x61, "noon", "n", true},
        {0x62, "heh", "ha'", true},
        {0x63, "teh-marbuta", "ta'", false},
        {0x64, "waw", "w", false},
        {0x65, "waw-hamza", "w-hmz", false},
        {0x66, "yeh-hamza", "y-hmz", true},
        {0x68, "alef-maksura", "ya", true},
        {0x69, "yeh", "y", true},
        {0x45, "alef-wasla", "a-wsl", false},
    };
    return letters;
}

const QVector<uint>& measuredMarks()
{
    return markCharacters();
}

const QVector<QPair<uint, uint>>& measuredMarkPairs()
{
    return measuredPairs();
}

int anchorX(double width, double x)
{
    return round((width - x) / markUnit) - markNudge;
}

int anchorY(double y)
{
    return round(-y / markUnit);
}

int glyphCodeOf(int set, int slot)
{
    switch (set) {
    case 302:
        return slot;
    case 303:
        return 300 + slot;
    case 390:
        return 900 + slot;
    default:
        return 600 + slot;
    }
}

WidthTables buildWidthTables(const GlyphPlan& plan)
{
    WidthTables w;
    for (const GlyphEntry& e : plan.sets.value(302))
        if (e.slot >= 37 && e.slot <= 255)
            w.w302[e.slot] = round(e.advance);
    for (const GlyphEntry& e : plan.sets.value(303))
        if (e.slot >= 1 && e.slot <= 255)
            w.w303[e.slot] = round(e.advance);
    // Chain-of-narration word k is drawn at glyph k + 1 with the width of entry k.
    for (const GlyphEntry& e : plan.sets.value(204))
        if (e.slot >= 2 && e.slot <= 256)
            w.w204[e.slot - 1] = round(e.advance);
    for (auto it = fixed204.constBegin(); it != fixed204.constEnd(); ++it)
        w.w204[it.key()] = it.value();
    for (auto it = fixed390.constBegin(); it != fixed390.constEnd(); ++it)
        w.w390[it.key()] = it.value();
    return w;
}

CodeTableData buildCodeTable(const GlyphPlan& plan, const FontSource& font)
{
    CodeTableData t;
    t.lamCode = 0x5F;

    // Letters: isolated, joined before, then for dual-joining letters joined after and on both sides.
    for (const AlphabetLetter& l : alphabetLetters()) {
        const QStringList forms = l.dual ? QStringList{"isol", "fina", "init", "medi"} : QStringList{"isol", "fina"};
        const int base = t.glyphs.size() + 1;
        for (const QString& f : forms) {
            const LetterForm* form = findForm(plan, QLatin1String(l.planName) + QLatin1Char('.') + f);
            if (!form) {
                t.problems << QStringLiteral("no %1 form of %2").arg(f, QLatin1String(l.planName));
                t.glyphs.append(GlyphRecordData());
                continue;
            }
            t.glyphs.append(
                letterRecord(plan, font, *form, QLatin1String(l.stem) + QLatin1String(formSuffix(f)), 1, t.problems));
        }
        t.codes.insert(l.code, CodeRecordData{t.glyphs[base - 1].name, base, l.dual ? 3 : 2, 0});
    }
    // Hamza stands alone.
    if (const LetterForm* hamza = findForm(plan, QStringLiteral("hamza.isol"))) {
        GlyphRecordData r = letterRecord(plan, font, *hamza, QStringLiteral("hmz"), 1, t.problems);
        t.glyphs.append(r);
        t.codes.insert(0x40, CodeRecordData{r.name, r.code, 1, r.width});
    }
    // The tatweel joins on both sides like any dual-joining letter; each of its
    // four forms is the layout's medium kashida (the converter draws the marked
    // tatweel glyph instead when it carries marks).
    GlyphRecordData tatweel;
    tatweel.name = QStringLiteral("kash-m");
    const int tatweelBase = t.glyphs.size() + 1;
    for (int f = 0; f < 4; ++f)
        t.glyphs.append(tatweel);
    t.codes.insert(0xDC, CodeRecordData{tatweel.name, tatweelBase, 3, 0});

    // The name of God: lam, lam, heh.
    if (const LetterForm* allah = findForm(plan, QStringLiteral("allah.isol"))) {
        t.glyphs.append(letterRecord(plan, font, *allah, QStringLiteral("l/l/ha'"), 3, t.problems));
        t.ligatures.append(LigatureData{{0x5F, 0x5F, 0x62}, t.glyphs.size(), 1});
        // With a shadda on its second lam: the name rules below lead to it.
        if (const LetterForm* marked = findForm(plan, QStringLiteral("allah-marked.isol")))
            t.glyphs.append(letterRecord(plan, font, *marked, QStringLiteral("l/l/ha'.s"), 3, t.problems));
        else
            t.problems << QStringLiteral("no marked form of the name of God");
    }
    // Pairs with a final meem: alone, then joined to the letter before (rule 4).
    const struct {
        const char* planName;
        const char* stem;
        int first;
    } meemPairs[] = {
        {"beh-meem", "b/m", 0x46},  {"teh-meem", "t/m", 0x47}, {"theh-meem", "th/m", 0x48},
        {"noon-meem", "n/m", 0x61}, {"yeh-meem", "y/m", 0x69}, {"yeh-hamza-meem", "y-hmz/m", 0x66},
        {"kaf-meem", "k/m", 0x5E},  {"lam-meem", "l/m", 0x5F},
    };
    QVector<LigatureData> pairs;
    for (const auto& p : meemPairs) {
        const LetterForm* alone = findForm(plan, QLatin1String(p.planName) + QStringLiteral(".isol"));
        const LetterForm* joined = findForm(plan, QLatin1String(p.planName) + QStringLiteral(".fina"));
        if (!alone || !joined) {
            t.problems << QStringLiteral("no forms of %1").arg(QLatin1String(p.planName));
            continue;
        }
        t.glyphs.append(letterRecord(plan, font, *alone, QLatin1String(p.stem) + QStringLiteral("-u"), 2, t.problems));
        t.glyphs.append(letterRecord(plan, font, *joined, QLatin1String(p.stem) + QStringLiteral("-f"), 2, t.problems));
        pairs.append(LigatureData{{p.first, 0x60}, t.glyphs.size() - 1, 4});
    }
    // Entries are looked up in key order.
    std::sort(pairs.begin(), pairs.end(),
              [](const LigatureData& a, const LigatureData& b) { return a.components < b.components; });
    t.ligatures = pairs + t.ligatures;

    // The lam-alef glyphs close the list; lamAlefBase is the number after them.
    for (const LamAlef& la : lamAlefs) {
        for (const QString& f : {QStringLiteral("isol"), QStringLiteral("fina")}) {
            const LetterForm* form = findForm(plan, QLatin1String(la.planName) + QLatin1Char('.') + f);
            if (!form) {
                t.problems << QStringLiteral("no %1 form of %2").arg(f, QLatin1String(la.planName));
                t.glyphs.append(GlyphRecordData());
                continue;
            }
            t.glyphs.append(
                letterRecord(plan, font, *form, QLatin1String(la.stem) + QLatin1String(formSuffix(f)), 2, t.problems));
        }
    }
    t.lamAlefBase = t.glyphs.size() + 1;

    for (const Mark& m : marks) {
        const int glyph = plan.shaddaPairs.value(QLatin1String(m.name), m.glyph);
        CodeRecordData r{QLatin1String(m.name), glyph, m.kind, 0, markHeight(plan, glyph)};
        r.character = m.character;
        t.codes.insert(m.code, r);
    }
    // Quranic marks that windows-1256 lacks: the ones with a fixed glyph, then
    // those the plan took from the font.
    const Mark quranic[] = {
        {0x77, "alef-sup", 16, 11, 0x0670}, {0x78, "mad", 19, 11, 0x0653},      {0xD4, "hmz-a", 14, 11, 0x0654},
        {0xD5, "hmz-b", 15, 12, 0x0655},    {0x7B, "alef-sub", 17, 12, 0x0656},
    };
    for (const Mark& m : quranic) {
        CodeRecordData r{QLatin1String(m.name), m.glyph, m.kind, 0, markHeight(plan, m.glyph)};
        r.character = m.character;
        if (m.kind == 12)
            r.shift = fontShiftBelow(font, m.character);
        else if (m.character == 0x0670)
            r.hang = fontHangAfterFatha(font, m.character); // raised beside the fatha it follows
        t.codes.insert(m.code, r);
    }
    int extraCount = 0;
    const RXZomelShaper::ExtraCharacter* extra = RXZomelShaper::extraCharacters(&extraCount);
    for (int i = 0; i < extraCount; ++i) {
        const uint c = extra[i].character;
        if (!plan.extraMarks.contains(c))
            continue;
        const int glyph = plan.extraMarks.value(c);
        const bool below = plan.extraMarkBelow.value(c);
        const bool high = !below && fontStacksOverVowel(font, c);
        t.codes.insert(extra[i].code,
                       CodeRecordData{QStringLiteral("mark-%1").arg(c, 4, 16, QLatin1Char('0')), glyph, below ? 12 : 11,
                                      0, markHeight(plan, glyph), high, high ? fontHangHeight(font, c) : 0,
                                      below ? fontShiftBelow(font, c) : 0, c});
    }
    t.stacks = markStacks(font, t.codes);
    // Small waw and small yeh stand alone; each has a glyph record of its name, so
    // that the marks on it are drawn on it. So has a tatweel that carries marks.
    const struct {
        const char* planName;
        const char* name;
        int code;
    } carriers[] = {{"small-waw.isol", "w-small", RXZomelShaper::smallWawCode},
                    {"small-yeh.isol", "y-small", RXZomelShaper::smallYehCode},
                    {"tatweel.isol", RXZomelShaper::markedTatweelName(), 0},
                    {"tatweel-alef.isol", RXZomelShaper::tatweelAlefName(), 0}};
    for (const auto& c : carriers) {
        const LetterForm* form = findForm(plan, QLatin1String(c.planName));
        if (!form) {
            t.problems << QStringLiteral("no form %1").arg(QLatin1String(c.planName));
            continue;
        }
        const GlyphRecordData r = letterRecord(plan, font, *form, QLatin1String(c.name), 1, t.problems);
        t.glyphs.append(r);
        if (c.code)
            t.codes.insert(c.code, CodeRecordData{r.name, r.code, 1, r.width});
    }
    WidthTables widths = buildWidthTables(plan);
    // The ornaments stand between words as spacing glyphs of set 303.
    t.codes.insert(RXZomelShaper::rubElHizbCode,
                   CodeRecordData{QStringLiteral("rub-el-hizb"), 333, 1, widths.w303[33]});
    t.codes.insert(RXZomelShaper::sajdahCode, CodeRecordData{QStringLiteral("sajdah"), 334, 1, widths.w303[34]});
    for (const Spacing& s : spacings) {
        const int width = s.glyph > 300 ? widths.w303[s.glyph - 300] : widths.w302[s.glyph];
        t.codes.insert(s.code, CodeRecordData{QString::fromUtf8(s.name), s.glyph, 1, width});
    }
    t.aliases << QStringLiteral("kashida:short=kash-s") << QStringLiteral("kashida:medium=kash-m")
              << QStringLiteral("kashida:long=kash-l");
    return t;
}

namespace {

void writeRecord(QDataStream& out, const QString& name, const QVector<int>& values)
{
    static QTextCodec* codec = QTextCodec::codecForName("windows-1252");
    QByteArray bytes = codec->fromUnicode(name).left(33);
    bytes.append(QByteArray(34 - bytes.size(), '\0'));
    out.writeRawData(bytes.constData(), bytes.size());
    for (int i = 0; i < 33; ++i)
        out << qint16(i < values.size() ? values[i] : 0);
}

// After the trailing blocks, which readers of the older files do not read: the
// marks that a record's anchors do not place as the font does, how the font sets
// a second mark against the first on a beh, and the letters where it sets it
// otherwise. A header record counts the three blocks; a record of the first two
// holds five entries in its last four groups, one of the third three entries in
// the groups a to e (h[0]: how many).
void writeMarkPlaces(QDataStream& out, const CodeTableData& t)
{
    QHash<uint, int> codeOf;
    for (auto it = t.codes.constBegin(); it != t.codes.constEnd(); ++it)
        if (it->kind >= 11 && it->character != 0 && !codeOf.contains(it->character))
            codeOf.insert(it->character, it.key());
    struct Entry {
        int a, b, x, y;
    };
    QVector<Entry> anchors;
    for (int i = 0; i < t.glyphs.size(); ++i) {
        const GlyphRecordData& g = t.glyphs[i];
        for (const MarkCentreData& m : g.markCentres) {
            const int code = codeOf.value(m.character, 0);
            if (code == 0)
                continue;
            const CodeRecordData& c = t.codes[code];
            const int j = m.slot - 1;
            // Where the layout puts the mark from the anchors alone.
            const bool below = c.kind == 12;
            const int x = below ? g.anchor3[j] : g.anchor1[j];
            int y = below ? g.anchor4[j] + c.shift : g.anchor2[j];
            if (!below && c.stacks && y < c.hang)
                y = c.hang;
            // The layout lowers kasra and kasratan by the lower shift.
            const int fontY = m.y + (below && (c.glyph == 9 || c.glyph == 20) ? lowerMarkShift : 0);
            if (std::abs(m.x - x) <= placeTolerance && std::abs(fontY - y) <= placeTolerance)
                continue;
            anchors.append(Entry{i + 1, m.slot * 256 + code, m.x, fontY});
        }
    }
    QVector<Entry> stacks;
    QHash<quint32, QPoint> onBeh;
    for (const MarkStackData& s : t.stacks) {
        stacks.append(Entry{s.first, s.second, s.x, s.y});
        onBeh.insert(quint32(s.first) << 8 | quint32(s.second), QPoint(s.x, s.y));
    }
    // A second mark that the font sets against the first otherwise on this letter than on a beh.
    struct PairEntry {
        int glyph, slotAndFirst, second, x, y;
    };
    QVector<PairEntry> pairs;
    for (int i = 0; i < t.glyphs.size(); ++i) {
        for (const MarkPairData& p : t.glyphs[i].markPairs) {
            const int a = codeOf.value(p.first, 0), b = codeOf.value(p.second, 0);
            if (a == 0 || b == 0)
                continue;
            const auto usual = onBeh.constFind(quint32(a) << 8 | quint32(b));
            if (usual != onBeh.constEnd() && std::abs(usual->x() - p.x) <= placeTolerance
                && std::abs(usual->y() - p.y) <= placeTolerance)
                continue;
            pairs.append(PairEntry{i + 1, p.slot * 256 + a, b, p.x, p.y});
        }
    }
    // A mark on a letter after or before a given letter, where the font's place
    // differs from the one alone.
    QVector<PairEntry> contexts, nextContexts;
    struct TripleEntry {
        int first, other, record, slotAndCode, x, y;
    };
    QVector<TripleEntry> triples;
    // After two letters, the place is set against the one after the second alone.
    QHash<QPair<int, int>, QHash<uint, QPoint>> afterOne;
    for (const MarkContextData& c : t.contexts)
        if (!c.next && c.first == 0 && c.second == 0)
            afterOne[qMakePair(c.other, c.record)].insert(c.character, QPoint(c.x, c.y));
    QVector<TripleEntry> contextPairs;
    for (const MarkContextData& c : t.contexts) {
        const int code = codeOf.value(c.character, 0);
        if (code == 0 || c.record < 1 || c.record > t.glyphs.size())
            continue;
        if (c.second) {
            // Against the second's place on this letter alone, or as on a beh.
            const int second = codeOf.value(c.second, 0);
            if (second == 0)
                continue;
            QPoint usual;
            bool known = false;
            for (const MarkPairData& p : t.glyphs[c.record - 1].markPairs)
                if (p.slot == 1 && p.first == c.character && p.second == c.second) {
                    usual = QPoint(p.x, p.y);
                    known = true;
                }
            if (!known && onBeh.contains(quint32(code) << 8 | quint32(second))) {
                usual = onBeh.value(quint32(code) << 8 | quint32(second));
                known = true;
            }
            if (known && std::abs(usual.x() - c.x) <= placeTolerance && std::abs(usual.y() - c.y) <= placeTolerance)
                continue;
            contextPairs.append(TripleEntry{c.other, c.record, 256 + code, second, c.x, c.y});
            continue;
        }
        int aloneX = 0, aloneY = 0;
        bool alone = false;
        for (const MarkCentreData& m : t.glyphs[c.record - 1].markCentres)
            if (m.slot == 1 && m.character == c.character) {
                aloneX = m.x;
                aloneY = m.y;
                alone = true;
            }
        if (c.first) {
            const auto pair = afterOne.constFind(qMakePair(c.other, c.record));
            if (pair != afterOne.constEnd() && pair->contains(c.character)) {
                aloneX = pair->value(c.character).x();
                aloneY = pair->value(c.character).y();
                alone = true;
            }
        }
        // The letter after is looked for as the word is drawn: only where it
        // moves a mark twice as far.
        const int tolerance = c.next ? 2 * placeTolerance : placeTolerance;
        if (alone && std::abs(aloneX - c.x) <= tolerance && std::abs(aloneY - c.y) <= tolerance)
            continue;
        const CodeRecordData& r = t.codes[code];
        const int y = c.y + (r.kind == 12 && (r.glyph == 9 || r.glyph == 20) ? lowerMarkShift : 0);
        if (c.first)
            triples.append(TripleEntry{c.first, c.other, c.record, 256 + code, c.x, y});
        else
            (c.next ? nextContexts : contexts).append(PairEntry{c.other, c.record, 256 + code, c.x, y});
    }
    auto records = [](int n, int perRecord) { return (n + perRecord - 1) / perRecord; };
    // The count of the letters-after block stands where readers of the first four
    // blocks do not look, and its records after theirs.
    writeRecord(out, QStringLiteral("mark-places"),
                {records(anchors.size(), 5), records(stacks.size(), 5), records(pairs.size(), 3),
                 records(contexts.size(), 3), records(nextContexts.size(), 3), records(triples.size(), 3),
                 records(contextPairs.size(), 3)});
    for (const QVector<Entry>* list : {&anchors, &stacks}) {
        for (int k = 0; k < list->size(); k += 5) {
            const int n = qMin(5, list->size() - k);
            QVector<int> v(33, 0);
            v[0] = n;
            for (int e = 0; e < n; ++e) {
                const Entry& entry = list->at(k + e);
                v[13 + e] = entry.a;
                v[18 + e] = entry.b;
                v[23 + e] = entry.x;
                v[28 + e] = entry.y;
            }
            writeRecord(out, QStringLiteral("mark-place"), v);
        }
    }
    // Three entries a record, in the groups a to e; the contexts in the same
    // layout: the letter before (or after), the record, slot and code, the place.
    auto writeContexts = [&](const QVector<PairEntry>& list, const QString& name) {
        for (int k = 0; k < list.size(); k += 3) {
            const int n = qMin(3, list.size() - k);
            QVector<int> v(33, 0);
            v[0] = n;
            for (int e = 0; e < n; ++e) {
                const PairEntry& entry = list[k + e];
                v[4 + e] = entry.glyph;
                v[7 + e] = entry.slotAndFirst;
                v[10 + e] = entry.second;
                v[13 + e] = entry.x;
                v[18 + e] = entry.y;
            }
            writeRecord(out, name, v);
        }
    };
    writeContexts(pairs, QStringLiteral("mark-pair"));
    writeContexts(contexts, QStringLiteral("mark-context"));
    writeContexts(nextContexts, QStringLiteral("mark-next"));
    // After two letters: the first, the second, the record, slot and code, the
    // place; a second mark after the letter before: that letter, the record,
    // slot and the first's code, the second's code, its place from the first.
    // Three entries a record in the groups a to f.
    auto writeSix = [&](const QVector<TripleEntry>& list, const QString& name) {
        for (int k = 0; k < list.size(); k += 3) {
            const int n = qMin(3, list.size() - k);
            QVector<int> v(33, 0);
            v[0] = n;
            for (int e = 0; e < n; ++e) {
                const TripleEntry& entry = list[k + e];
                v[4 + e] = entry.first;
                v[7 + e] = entry.other;
                v[10 + e] = entry.record;
                v[13 + e] = entry.slotAndCode;
                v[18 + e] = entry.x;
                v[23 + e] = entry.y;
            }
            writeRecord(out, name, v);
        }
    };
    writeSix(triples, QStringLiteral("mark-after-two"));
    writeSix(contextPairs, QStringLiteral("mark-pair-after"));
}

} // namespace

QByteArray codeFileBytes(const CodeTableData& t)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out.setByteOrder(QDataStream::LittleEndian);
    writeRecord(out, QStringLiteral("z-code"),
                {t.glyphs.size(), t.ligatures.size(), t.aliases.size(), 0, t.switchCode1, t.switchCode2, t.lamCode, 0,
                 t.lamAlefBase});
    for (const GlyphRecordData& g : t.glyphs) {
        QVector<int> v = {g.code, g.properties, g.slotCount, g.width};
        for (int j = 0; j < 3; ++j)
            v << g.dot[j];
        for (int j = 0; j < 3; ++j)
            v << g.dotX[j];
        for (int j = 0; j < 3; ++j)
            v << g.dotY[j];
        for (const int* group : {g.anchor1, g.anchor2, g.anchor3, g.anchor4})
            for (int j = 0; j < 5; ++j)
                v << group[j];
        writeRecord(out, g.name, v);
    }
    for (int c = 1; c <= 255; ++c) {
        const auto it = t.codes.constFind(c);
        if (it == t.codes.constEnd())
            writeRecord(out, QStringLiteral("leer"), {});
        else
            writeRecord(out, it->name,
                        {it->glyph, it->kind, it->height, it->width, it->stacks ? 1 : 0, it->hang, it->shift});
    }
    for (const LigatureData& l : t.ligatures) {
        QVector<int> v = {l.glyph, l.rule, l.components.size(), 0};
        v += l.components;
        writeRecord(out, QStringLiteral("lig"), v);
    }
    for (const QString& a : t.aliases)
        writeRecord(out, a, {});
    for (int i = 0; i < 3 * 255; ++i)
        writeRecord(out, QString(), {});
    writeMarkPlaces(out, t);
    return bytes;
}

QByteArray nameFilterBytes()
{
    // Glyph names after the word conversion; long-form rules are normalised first.
    return QByteArrayLiteral("Name filter of the calligraphic shaper.\n"
                             "**long_form\n"
                             "Kashida-Short Kashida-Short = Kashida-Medium\n"
                             "**short_form\n"
                             "l-i l-m ha'-f = l/l/ha'\n"
                             "l-m l-m ha'-f = l/l/ha'\n"
                             // Bare, the font draws the shadda and alef into the name of God; with a
                             // shadda of the text on its second lam it draws its own bodies and
                             // that shadda apart.
                             "l/l/ha' noacc shadd = l/l/ha'.s noacc shadd\n"
                             "l/l/ha' e shadd = l/l/ha'.s e shadd\n"
                             "l/l/ha' i shadd = l/l/ha'.s i shadd\n"
                             "l/l/ha' o shadd = l/l/ha'.s o shadd\n"
                             "l/l/ha' sukun shadd = l/l/ha'.s sukun shadd\n"
                             // So with a shadda and its vowel on the first lam too.
                             "l/l/ha' shadd !i shadd = l/l/ha'.s shadd !i shadd\n"
                             "l/l/ha' shadd/e shadd = l/l/ha'.s shadd/e shadd\n"
                             "l/l/ha' shadd/o shadd = l/l/ha'.s shadd/o shadd\n");
}

QByteArray widthsInclude(const WidthTables& w)
{
    QByteArray out = "// Advance widths of the glyph sets, generated by tools/shaperdata from the same\n"
                     "// glyph plan as the code file (zvn-shaperdata --widths). Do not edit.\n";
    auto table = [&out](const char* name, const QVector<int>& v) {
        out += "static const int ";
        out += name;
        out += "[301] = {";
        for (int i = 0; i < v.size(); ++i) {
            if (i % 16 == 0)
                out += "\n   ";
            out += ' ' + QByteArray::number(v[i]) + ',';
        }
        out += "\n};\n";
    };
    table("generatedWidths302", w.w302);
    table("generatedWidths303", w.w303);
    table("generatedWidths204", w.w204);
    table("generatedWidths390", w.w390);
    return out;
}

} // namespace shaperdata
