// The generated glyph sets against the font they come from: letter forms drawn
// through our painter must cover the same ink as FreeType's rendering, and no
// outline may depend on the fill rule.
#include "shaper/codes/codealphabet.h"
#include "tests/testutil/testdata.h"
#include "shaper/codes/glyphcodetable.h"
#include "shaper/codes/lamalef.h"
#include "shaper/glyphs/glyphcommands.h"
#include "shaper/glyphs/glyphset.h"
#include "storage/archive/iarchive.h"
#include "storage/archive/rxzip.h"
#include "tools/shaperdata/codefile.h"
#include "tools/shaperdata/fontsource.h"
#include "tools/shaperdata/properties.h"
#include "tools/shaperdata/set201.h"
#include "tools/shaperdata/setwriter.h"
#include "tools/shaperdata/slotplan.h"

#include <QSet>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shaperdata;

namespace {

const int ppem = 100;
const QSize canvas(360, 300);
const QPointF origin(120, 200);

struct Generated {
    FontSource font;
    GlyphPlan plan;
    CodeTableData codes;
    Ref<RXZomelShaper::GlyphCodeTable> codeTable;
    QTemporaryDir dir;
    Ref<GlyphSetRegistry> registry;
};

Generated& generated()
{
    static Generated* g = [] {
        auto* g = new Generated;
        QString error;
        if (!g->font.open(QStringLiteral(ZVN_AMIRI_FONT), &error))
            return g;
        g->plan = buildGlyphPlan(g->font);
        addSet201(g->plan, g->font);
        g->codes = buildCodeTable(g->plan, g->font);
        applyFontProperties(g->codes, g->plan, g->font);
        for (int id : g->plan.setIds()) {
            const GlyphSetData data = g->plan.setData(id);
            QFile pth(g->dir.filePath(outlineFileName(id)));
            pth.open(QIODevice::WriteOnly);
            pth.write(outlineFileBytes(data));
            if (data.withMap) {
                QFile gmp(g->dir.filePath(mapFileName(id)));
                gmp.open(QIODevice::WriteOnly);
                gmp.write(mapFileBytes(data));
            }
        }
        QBuffer code;
        code.setData(codeFileBytes(g->codes));
        code.open(QIODevice::ReadOnly);
        g->codeTable = Ref<RXZomelShaper::GlyphCodeTable>(new RXZomelShaper::GlyphCodeTable(&code));
        g->registry = Ref<GlyphSetRegistry>(new GlyphSetRegistry(Ref<IArchiveFolder>()));
        g->registry->setBaseDirectory(g->dir.path());
        for (int id : g->plan.setIds())
            g->registry->registerGlyphSet(id, QString::number(id), setHasMap(id));
        return g;
    }();
    return *g;
}

// Coverage (0..255) of a glyph command stream painted at the canvas origin.
QImage paintStream(const QList<float>& stream)
{
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderGlyphCommands(&p, Array<float>(stream), generated().registry, float(origin.x()), float(origin.y()));
    p.end();
    return image.convertToFormat(QImage::Format_Alpha8);
}

// Shared ink over total ink of two coverage images.
double overlap(const QImage& a, const QImage& b)
{
    double shared = 0, total = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* pa = a.constScanLine(y);
        const uchar* pb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            shared += qMin(pa[x], pb[x]);
            total += qMax(pa[x], pb[x]);
        }
    }
    return total > 0 ? shared / total : 0;
}

QList<float> putGlyph(int set, int glyph, double dx, double dy)
{
    return {3, float(set), float(glyph), float(ppem), float(ppem), float(dx), float(dy), 1};
}

} // namespace

TEST(ShaperData, EverySetIsWrittenAndLoads)
{
    Generated& g = generated();
    ASSERT_FALSE(g.plan.letters.isEmpty());
    EXPECT_TRUE(g.plan.problems.isEmpty()) << g.plan.problems.join(QLatin1Char('\n')).toStdString();
    for (int id : {204, 205, 302, 303, 390}) {
        ASSERT_TRUE(g.registry->contains(id)) << id;
        EXPECT_EQ(g.registry->glyphSet(id)->outlineTable().size(), g.plan.sets.value(id).size()) << id;
    }
}

TEST(ShaperData, LetterFormsMatchTheFontRendering)
{
    Generated& g = generated();
    int compared = 0;
    for (const LetterForm& form : g.plan.letters) {
        QList<float> stream = putGlyph(form.set, form.slot, 0, 0);
        for (const MarkUse& m : form.marks)
            stream += putGlyph(m.set, m.slot, m.offset.x() * ppem / 1000.0, m.offset.y() * ppem / 1000.0);
        const QImage ours = paintStream(stream);

        QImage theirs(canvas, QImage::Format_Alpha8);
        theirs.fill(0);
        for (const PlacedGlyph& pg : form.fontGlyphs) {
            const QPointF at = origin + QPointF(pg.position.x(), -pg.position.y()) * (ppem / 1000.0);
            const QImage one = g.font.render(pg.glyph, ppem, canvas, at);
            for (int y = 0; y < canvas.height(); ++y) {
                uchar* d = theirs.scanLine(y);
                const uchar* s = one.constScanLine(y);
                for (int x = 0; x < canvas.width(); ++x)
                    d[x] = uchar(qMin(255, d[x] + s[x]));
            }
        }
        const double ratio = overlap(ours, theirs);
        EXPECT_GE(ratio, 0.97) << form.name.toStdString();
        ++compared;
    }
    // Every letter of the alphabet in every joining form it has, and lam-alef.
    EXPECT_GE(compared, 36 + 4 * 2);
}

// An outline that only looks right with one fill rule has overlapping contours
// (the painter fills odd-even, so those would show as holes).
TEST(ShaperData, NoOutlineDependsOnTheFillRule)
{
    Generated& g = generated();
    for (int id : g.plan.setIds()) {
        for (const GlyphEntry& e : g.plan.sets.value(id)) {
            if (e.outline.isEmpty())
                continue;
            const QRectF b = e.outline.bounds();
            const double scale = 200.0 / qMax(b.width(), b.height());
            QImage odd(220, 220, QImage::Format_Alpha8), winding(220, 220, QImage::Format_Alpha8);
            odd.fill(0);
            winding.fill(0);
            for (auto rule : {Qt::OddEvenFill, Qt::WindingFill}) {
                QImage& target = rule == Qt::OddEvenFill ? odd : winding;
                QPainter p(&target);
                p.translate(10, 10);
                p.scale(scale, scale);
                p.translate(-b.topLeft());
                p.fillPath(e.outline.toPath(rule), Qt::black);
            }
            EXPECT_GE(overlap(odd, winding), 0.995) << id << " glyph " << e.slot << " " << e.name.toStdString();
        }
    }
}

// The codes the engine and the markup name must hold their glyphs; where the
// engine fixes an advance the glyph is fitted to it.
TEST(ShaperData, FixedCodesHoldTheirGlyphs)
{
    struct Fixed {
        int set, code, advance; // advance 0: any
    } const fixed[] = {
        {302, 5, 0},      {302, 6, 0},      {302, 7, 0},     {302, 8, 0},    {302, 9, 0},    {302, 18, 0},
        {302, 20, 0},     {302, 40, 302},   {302, 41, 302},  {302, 44, 0},   {302, 37, 370}, {302, 63, 0},
        {303, 33, 0},     {303, 36, 0},     {303, 48, 358},  {303, 57, 358}, {303, 226, 0},  {303, 229, 0},
        {303, 230, 0},    {303, 232, 7999}, {303, 236, 0},   {303, 239, 0},  {303, 16, 886}, {303, 22, 1749},
        {390, 177, 570},  {390, 178, 848},  {390, 179, 848}, {390, 188, 0},  {390, 189, 0},  {390, 182, 2306},
        {390, 187, 1408}, {390, 192, 0},    {390, 197, 0},   {204, 77, 0},   {205, 77, 0},   {204, 6, 1000},
        {204, 11, 750},
    };
    Generated& g = generated();
    for (const Fixed& f : fixed) {
        SCOPED_TRACE(testing::Message() << f.set << "/" << f.code);
        ASSERT_TRUE(g.plan.sets.value(f.set).contains(f.code));
        const GlyphEntry e = g.plan.sets.value(f.set).value(f.code);
        EXPECT_FALSE(e.outline.isEmpty());
        if (f.advance > 0) {
            EXPECT_DOUBLE_EQ(e.advance, f.advance);
            const QRectF b = e.outline.bounds();
            EXPECT_GE(b.left(), -1.0);
            EXPECT_LE(b.right(), f.advance + 1.0);
        }
        // The registered set draws it under the same code.
        QPainterPath path;
        g.registry->glyphSet(f.set)->appendGlyph(path, f.code, 0, 0, 1000, 1000);
        EXPECT_FALSE(path.isEmpty());
    }
    // The second colour layer of verse marks and medallions is a ring: open in the middle.
    for (int code : {188, 189, 192, 197}) {
        QPainterPath ring;
        g.registry->glyphSet(390)->appendGlyph(ring, code, 0, 0, 1000, 1000);
        ASSERT_FALSE(ring.isEmpty()) << code;
        EXPECT_FALSE(ring.contains(ring.boundingRect().center())) << code;
        EXPECT_TRUE(ring.contains(QPointF(ring.boundingRect().center().x(), ring.boundingRect().top() + 10))) << code;
    }
}

// Each chain-of-narration word k is drawn at glyph k + 1: its bodies in set 204
// with its dots in set 205 on top, at the same place.
TEST(ShaperData, NarrationWordsPairBodiesWithDots)
{
    Generated& g = generated();
    const auto& bodies = g.plan.sets.value(204);
    const auto& dots = g.plan.sets.value(205);
    EXPECT_EQ(bodies.size(), 208);
    EXPECT_EQ(dots.keys(), bodies.keys());
    // "حدثنا" (76) has dots over its theh and noon; "وما" (253) has none.
    EXPECT_FALSE(dots.value(77).outline.isEmpty());
    EXPECT_TRUE(dots.value(254).outline.isEmpty());
    EXPECT_EQ(bodies.value(77).name, QString::fromUtf8("حدثنا"));
    EXPECT_TRUE(bodies.value(77).outline.bounds().intersects(dots.value(77).outline.bounds()));
}

// The set and glyph that a glyph code draws as a letter, as the layout maps it.
static QPair<int, int> letterGlyph(int code)
{
    if (code <= 300)
        return {302, code};
    if (code <= 600)
        return {303, code - 300};
    if (code <= 900)
        return {204, code - 600};
    return {390, code - 900};
}

TEST(ShaperCodeFile, LoadsWithAdvancesEqualToTheWidthTables)
{
    Generated& g = generated();
    ASSERT_TRUE(g.codeTable->isLoaded());
    const Ref<RXZomelShaper::GlyphNameTable> t = g.codeTable->nameTable();
    ASSERT_EQ(t->glyphCount, g.codes.glyphs.size());
    EXPECT_TRUE(g.codes.problems.isEmpty()) << g.codes.problems.join(QLatin1Char('\n')).toStdString();
    const WidthTables w = buildWidthTables(g.plan);
    int letters = 0, xForms = 0, alternates = 0, pairs = 0;
    // Records the pair and triple lists lead to, beyond the meem pairs (rule 4) and
    // the name of God: rule 1 its glyph, rule 5 that and the one after.
    QSet<int> pairRecords;
    for (int k = 0; k < t->pairCount + t->ligatureCount; ++k) {
        const auto& entry = k < t->pairCount ? t->pairs[k] : t->ligatures[k - t->pairCount];
        if (entry.rule == 4 || entry.key == QStringLiteral("095095098")) // the meem pairs, the name of God
            continue;
        pairRecords.insert(entry.glyph);
        if (entry.rule == 5)
            pairRecords.insert(entry.glyph + 1);
    }
    for (int i = 1; i <= t->glyphCount; ++i) {
        const int code = t->glyphCode[i];
        if (code == 0) // the tatweel record: drawn as a kashida stroke
            continue;
        const QPair<int, int> at = letterGlyph(code);
        const QVector<int>& table = at.first == 302 ? w.w302 : w.w303;
        ASSERT_TRUE(at.first == 302 || at.first == 303) << t->glyphName[i].toStdString();
        EXPECT_EQ(t->glyphWidth[i], table[at.second]) << t->glyphName[i].toStdString();
        EXPECT_GT(t->glyphWidth[i], 0) << t->glyphName[i].toStdString();
        QPainterPath path;
        g.registry->glyphSet(at.first)->appendGlyph(path, at.second, 0, 0, 1000, 1000);
        EXPECT_FALSE(path.isEmpty()) << t->glyphName[i].toStdString();
        if (t->glyphName[i].startsWith(QLatin1String("x-")))
            ++xForms;
        else if (t->glyphName[i].contains(QLatin1String(".c-")))
            ++alternates;
        else if (pairRecords.contains(i))
            ++pairs;
        else
            ++letters;
    }
    // The pairs the font draws in forms of their own, one record each, and the
    // record after it where the pair also joins on.
    EXPECT_GT(pairs, 20);
    // 24 dual-joining letters in four forms, 12 right-joining (alef wasla among them) in
    // two, hamza, the name of God bare and under a shadda, eight meem pairs in two forms,
    // lam-alef; small waw, small yeh, the tatweel that carries marks and the tatweel with
    // its superscript alef.
    EXPECT_EQ(letters, 24 * 4 + 12 * 2 + 1 + 2 + 8 * 2 + 8 + 4);
    // Amiri draws joining forms before a final reh or zain in forms of their own.
    EXPECT_GT(xForms, 0);
    // and initials before a medial hah, jeem or khah, with the hah raised.
    EXPECT_GT(alternates, 0);
    // The engine's fixed rows.
    const struct {
        const QVector<int>& table;
        int entry, width;
    } rows[] = {
        {w.w303, 16, 886},   {w.w303, 17, 1030}, {w.w303, 18, 1174}, {w.w303, 19, 1317}, {w.w303, 20, 1468},
        {w.w303, 21, 1605},  {w.w303, 22, 1749}, {w.w303, 24, 1000}, {w.w303, 48, 358},  {w.w303, 57, 358},
        {w.w303, 232, 7999}, {w.w204, 1, 1329},  {w.w204, 5, 1000},  {w.w204, 10, 750},  {w.w204, 224, 164},
        {w.w390, 176, 213},  {w.w390, 177, 570}, {w.w390, 178, 570}, {w.w390, 198, 388}, {w.w390, 199, 388},
        {w.w390, 179, 0},    {w.w302, 37, 370},  {w.w302, 40, 302},  {w.w302, 41, 302},  {w.w302, 60, 1},
        {w.w302, 218, 112},  {w.w302, 36, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.table[r.entry], r.width) << r.entry;
    // The engine builds its tables from the committed include; it must be this output.
    QFile committed(QStringLiteral(ZVN_SOURCE_DIR_PATH "/shaper/engine/glyphwidths.inc"));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    EXPECT_EQ(committed.readAll(), widthsInclude(w)) << "regenerate with zvn-shaperdata --widths";
}

// Every field the generator writes comes back from the loader in its place, so a
// value written into the wrong slot of the record layout shows here.
TEST(ShaperCodeFile, EveryWrittenFieldLoadsInItsPlace)
{
    Generated& g = generated();
    const CodeTableData& d = g.codes;
    ASSERT_TRUE(g.codeTable->isLoaded());
    const Ref<RXZomelShaper::GlyphNameTable> t = g.codeTable->nameTable();
    EXPECT_EQ(t->glyphCount, d.glyphs.size());
    EXPECT_EQ(t->switchCode1, d.switchCode1);
    EXPECT_EQ(t->switchCode2, d.switchCode2);
    EXPECT_EQ(t->lamCode, d.lamCode);
    EXPECT_EQ(t->lamAlefBase, d.lamAlefBase);
    for (int i = 1; i <= d.glyphs.size(); ++i) {
        const GlyphRecordData& r = d.glyphs[i - 1];
        SCOPED_TRACE(r.name.toStdString());
        EXPECT_EQ(t->glyphName[i], t->normalizeName(r.name).toLower());
        EXPECT_EQ(t->glyphCode[i], r.code);
        EXPECT_EQ(t->glyphProperties[i], r.properties);
        EXPECT_EQ(t->glyphSlots[i], r.slotCount);
        EXPECT_EQ(t->glyphWidth[i], r.width);
        for (int j = 1; j <= qMin(r.slotCount, 3); ++j) {
            EXPECT_EQ(t->dotCode[j][i], r.dot[j - 1]) << j;
            EXPECT_EQ(t->dotX[j][i], r.dotX[j - 1]) << j;
            EXPECT_EQ(t->dotY[j][i], r.dotY[j - 1]) << j;
        }
        for (int j = 1; j <= qMin(r.slotCount, 5); ++j) {
            EXPECT_EQ(t->anchor1[j][i], r.anchor1[j - 1]) << j;
            EXPECT_EQ(t->anchor2[j][i], r.anchor2[j - 1]) << j;
            EXPECT_EQ(t->anchor3[j][i], r.anchor3[j - 1]) << j;
            EXPECT_EQ(t->anchor4[j][i], r.anchor4[j - 1]) << j;
        }
    }
    for (int c = 1; c <= 255; ++c) {
        SCOPED_TRACE(c);
        const auto it = d.codes.constFind(c);
        if (it == d.codes.constEnd()) {
            EXPECT_TRUE(t->codeName[c].isEmpty());
            EXPECT_EQ(t->codeKind[c], 0);
            continue;
        }
        EXPECT_EQ(t->codeName[c], t->normalizeName(it->name).toLower());
        if (c != 121 && c != 122) {
            EXPECT_EQ(t->codeGlyph[c], it->glyph);
        }
        EXPECT_EQ(t->codeKind[c], it->kind);
        EXPECT_EQ(t->codeWidth[c], it->width);
        EXPECT_EQ(t->codeHeight[c], it->height);
        EXPECT_EQ(t->codeStacks[c], it->stacks);
    }
    ASSERT_EQ(t->pairCount + t->ligatureCount, d.ligatures.size());
    int pair = 0, other = 0;
    for (const LigatureData& l : d.ligatures) {
        QString key;
        for (int component : l.components)
            key += QString::asprintf("%03d", component);
        const RXZomelShaper::LigatureEntry& e = l.components.size() == 2 ? t->pairs[pair++] : t->ligatures[other++];
        EXPECT_EQ(e.key, key);
        EXPECT_EQ(e.glyph, l.glyph) << qPrintable(key);
        EXPECT_EQ(e.rule, l.rule) << qPrintable(key);
    }
    EXPECT_EQ(t->aliasCount, d.aliases.size());
    for (const QString& a : d.aliases)
        EXPECT_EQ(t->aliases.value(a.section(QLatin1Char('='), 0, 0)), a.section(QLatin1Char('='), 1)) << qPrintable(a);
}

TEST(ShaperCodeFile, EveryAlphabetCodeDrawsFromARegisteredSet)
{
    Generated& g = generated();
    const Ref<RXZomelShaper::GlyphNameTable> t = g.codeTable->nameTable();
    auto drawable = [&](int set, int glyph) {
        if (!g.registry->contains(set))
            return false;
        QPainterPath path;
        g.registry->glyphSet(set)->appendGlyph(path, glyph, 0, 0, 1000, 1000);
        return !path.isEmpty();
    };
    // Letters, their four (or two) forms.
    for (const AlphabetLetter& l : alphabetLetters()) {
        SCOPED_TRACE(l.planName);
        const int kind = t->codeKind[l.code];
        ASSERT_EQ(kind, l.dual ? 3 : 2);
        const int base = t->codeGlyph[l.code];
        for (int form = 0; form < (l.dual ? 4 : 2); ++form) {
            ASSERT_LE(base + form, t->glyphCount);
            const QPair<int, int> at = letterGlyph(t->glyphCode[base + form]);
            EXPECT_TRUE(drawable(at.first, at.second)) << form;
        }
        EXPECT_EQ(t->codeName[l.code], t->glyphName[base]);
    }
    // Every windows-1256 byte the input map takes, through the alphabet step.
    int mapped = 0;
    for (int b = 0; b < 256; ++b) {
        const int page = g.codeTable->inputMap[b];
        const int c = RXZomelShaper::alphabetCode(uchar(page));
        if (page == 0 || c == 0x20) // the blank only separates segments
            continue;
        SCOPED_TRACE(testing::Message() << "byte " << b << " code " << c);
        ASSERT_NE(c, 0);
        ASSERT_FALSE(t->codeName[c].isEmpty());
        const int kind = t->codeKind[c];
        const int code = t->codeGlyph[c];
        if (kind >= 11)
            EXPECT_TRUE(drawable(302, code)); // marks of codes 1..300 come from set 302
        else if (kind == 1)
            EXPECT_TRUE(drawable(letterGlyph(code).first, letterGlyph(code).second));
        else
            EXPECT_TRUE(kind == 2 || kind == 3);
        ++mapped;
    }
    EXPECT_EQ(mapped, 49);
    // Digits and the markup's punctuation tokens are spacing items.
    for (const char* token : {"0", "9", "(", ")", ".", ":", "?", "[", "]", "comma"}) {
        int found = 0;
        for (int c = 1; c <= 255; ++c)
            if (t->codeName[c] == QLatin1String(token) && t->codeKind[c] == 1)
                found = c;
        ASSERT_GT(found, 0) << token;
        EXPECT_TRUE(drawable(letterGlyph(t->codeGlyph[found]).first, letterGlyph(t->codeGlyph[found]).second)) << token;
    }
    // A shadda with its vowel above is one mark of its own, drawn where the shadda
    // goes; with a kasra there is none (the font hangs the kasra under the letter).
    for (const char* pair : {"shadd/i", "shadd/in"})
        for (int k = 1; k <= 255; ++k)
            EXPECT_NE(t->codeName[k], QLatin1String(pair));
    for (const char* pair : {"shadd/e", "shadd/o", "shadd/en", "shadd/on", "shadd/mark-065e", "shadd/mark-0657"}) {
        int c = 0;
        for (int k = 1; k <= 255; ++k)
            if (t->codeName[k] == QLatin1String(pair))
                c = k;
        ASSERT_GT(c, 0) << pair;
        EXPECT_EQ(t->codeKind[c], 11) << pair;
        EXPECT_NE(t->codeGlyph[c], 18) << pair;
        EXPECT_TRUE(drawable(302, t->codeGlyph[c])) << pair;
    }
    // The font stacks its high pause signs over a vowel; no vowel or other mark
    // of windows-1256 stacks, and every mark has the height of its ink.
    for (int k = 1; k <= 255; ++k) {
        if (t->codeKind[k] < 11)
            continue;
        SCOPED_TRACE(t->codeName[k].toStdString());
        EXPECT_GT(t->codeHeight[k], 10);
        EXPECT_LT(t->codeHeight[k], 400); // a shadda with kasra spans both sides
        const bool pause = t->codeName[k] >= QLatin1String("mark-06d6") && t->codeName[k] <= QLatin1String("mark-06dc");
        if (pause) {
            EXPECT_TRUE(t->codeStacks[k]);
        }
        if (!t->codeName[k].startsWith(QLatin1String("mark-"))) {
            EXPECT_FALSE(t->codeStacks[k]);
        }
        // Pause signs hang high over their letter, above the vowels' line; the
        // subscript alef hangs lower than the kasra, as the font sets it.
        if (pause) {
            EXPECT_GT(t->codeHang[k], 250);
        }
        if (t->codeName[k] == QLatin1String("alef-sub")) {
            EXPECT_LT(t->codeShift[k], 0);
        }
    }
    // The tatweel is a letter joining on both sides, with four kashida forms, and
    // no in-run code of the header: in-run codes shape without joins.
    EXPECT_EQ(t->codeKind[0xDC], 3);
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(t->glyphName[t->codeGlyph[0xDC] + f], QStringLiteral("kash-m")) << f;
    EXPECT_NE(t->switchCode1, 0xDC);
    EXPECT_NE(t->switchCode2, 0xDC);
}

TEST(ShaperCodeFile, LetterRecordsCarryTheirDotsAndLigatures)
{
    Generated& g = generated();
    const Ref<RXZomelShaper::GlyphNameTable> t = g.codeTable->nameTable();
    auto record = [&](const char* name) {
        for (int i = 1; i <= t->glyphCount; ++i)
            if (t->glyphName[i] == QLatin1String(name))
                return i;
        return 0;
    };
    const struct {
        const char* name;
        int dot;   // glyph code of the slot-1 dot, 0 for none
        int above; // ink 1 above the baseline, -1 below, 0 either
    } cases[] = {
        {"b-u", 5, -1},     {"b-i", 5, -1},  {"t-m", 6, 1}, {"th-f", 7, 1},     {"n-i", 5, 1},
        {"y-u", 6, -1},     {"j-u", 5, 0},   {"h-u", 0, 0}, {"a-hmz-u", 14, 1}, {"a-hmzb-f", 15, -1},
        {"a-mad-u", 19, 1}, {"ta'-u", 6, 1}, {"d-u", 0, 0}, {"hmz", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int i = record(c.name);
        ASSERT_GT(i, 0);
        EXPECT_EQ(t->dotCode[1][i], c.dot);
        if (c.dot == 0)
            continue;
        // Mark units are five design units, y up; the ink of the dot decides.
        QPainterPath dot;
        g.registry->glyphSet(302)->appendGlyph(dot, c.dot, 0, -5.0f * t->dotY[1][i], 1000, 1000);
        if (c.above > 0) {
            EXPECT_LT(dot.boundingRect().center().y(), 0);
        }
        if (c.above < 0) {
            EXPECT_GT(dot.boundingRect().center().y(), 0);
        }
    }
    // Lam-alef: eight records before the base, alef forms in code order, alone then joined.
    const QStringList names = {"l/a-u",      "l/a-f",      "l/a-hmz-u", "l/a-hmz-f",
                               "l/a-hmzb-u", "l/a-hmzb-f", "l/a-mad-u", "l/a-mad-f"};
    for (int alef = 0x41; alef <= 0x44; ++alef) {
        for (bool joined : {false, true}) {
            const int i = RXZomelShaper::lamAlefGlyph(t->lamAlefBase, alef, joined, t->glyphCount);
            ASSERT_GT(i, 0);
            EXPECT_TRUE(RXZomelShaper::isLamAlefGlyph(t->lamAlefBase, i));
            EXPECT_EQ(t->glyphName[i], names[2 * (alef - 0x41) + (joined ? 1 : 0)]);
            EXPECT_EQ(t->glyphSlots[i], 2);
        }
    }
    EXPECT_EQ(t->dotCode[2][record("l/a-hmz-u")], 14); // the hamza belongs to the alef
    EXPECT_EQ(RXZomelShaper::lamAlefGlyph(t->lamAlefBase, 0x45, false, t->glyphCount), 0);
    EXPECT_EQ(RXZomelShaper::lamAlefGlyph(3, 0x41, false, t->glyphCount), 0);
    EXPECT_FALSE(RXZomelShaper::isLamAlefGlyph(t->lamAlefBase, record("b-u")));
    // Pairs in key order: the first of beh's is the first entry its first code names.
    ASSERT_GT(t->pairCount, 8);
    for (int k = 1; k < t->pairCount; ++k)
        EXPECT_LT(t->pairs[k - 1].key, t->pairs[k].key);
    EXPECT_TRUE(t->pairs[t->firstEntry[2][0x46] - 1].key.startsWith(QStringLiteral("070")));
    if (t->firstEntry[2][0x46] > 1) {
        EXPECT_FALSE(t->pairs[t->firstEntry[2][0x46] - 2].key.startsWith(QStringLiteral("070")));
    }
    // Pairs with a final meem, alone and joined before, their dots on the first letter.
    int meemPairs = 0;
    for (int k = 0; k < t->pairCount; ++k) {
        if (!t->pairs[k].key.endsWith(QStringLiteral("096")))
            continue;
        ++meemPairs;
        EXPECT_EQ(t->pairs[k].rule, 4) << t->pairs[k].key.toStdString();
        if (t->pairs[k].key == QStringLiteral("070096")) { // beh, meem
            EXPECT_EQ(t->glyphName[t->pairs[k].glyph], QStringLiteral("b/m-u"));
            EXPECT_EQ(t->glyphName[t->pairs[k].glyph + 1], QStringLiteral("b/m-f"));
        }
    }
    EXPECT_EQ(meemPairs, 8);
    EXPECT_EQ(t->dotCode[1][record("th/m-u")], 7);
    EXPECT_EQ(t->dotCode[2][record("th/m-u")], 0);
    EXPECT_EQ(t->dotCode[1][record("y-hmz/m-f")], 14);
    // The name of God is one triple ligature of lam, lam and heh, among the
    // triples in key order; lam's first triple is its first entry.
    ASSERT_GT(t->ligatureCount, 1);
    for (int k = 1; k < t->ligatureCount; ++k)
        EXPECT_LT(t->ligatures[k - 1].key, t->ligatures[k].key);
    int allah = 0;
    for (int k = 0; k < t->ligatureCount; ++k)
        if (t->ligatures[k].key == QStringLiteral("095095098"))
            allah = k + 1;
    ASSERT_GT(allah, 0);
    EXPECT_EQ(t->glyphName[t->ligatures[allah - 1].glyph], QStringLiteral("l/l/ha'"));
    const int lam = t->firstEntry[3][0x5F];
    ASSERT_GT(lam, 0);
    EXPECT_LE(lam, allah);
    EXPECT_TRUE(t->ligatures[lam - 1].key.startsWith(QStringLiteral("095")));
    if (lam > 1) {
        EXPECT_FALSE(t->ligatures[lam - 2].key.startsWith(QStringLiteral("095")));
    }
}

TEST(ShaperCodeFile, AliasesAndRulesNameTheLayoutsTokens)
{
    Generated& g = generated();
    const Ref<RXZomelShaper::GlyphNameTable> t = g.codeTable->nameTable();
    EXPECT_EQ(t->normalizeName(QStringLiteral("Kashida-Short")), QStringLiteral("kash-s"));
    EXPECT_EQ(t->normalizeName(QStringLiteral("Kashida-Medium")), QStringLiteral("kash-m"));
    QBuffer rules;
    rules.setData(nameFilterBytes());
    rules.open(QIODevice::ReadOnly);
    ASSERT_TRUE(g.codeTable->loadNameFilter(&rules, nullptr));
    QString text = QStringLiteral("b-i kash-s kash-s ha'-f");
    EXPECT_EQ(g.codeTable->applyNameRules(text), QStringLiteral("b-i kash-m ha'-f"));
    QString allah = QStringLiteral("a-u l-i l-m ha'-f");
    EXPECT_EQ(g.codeTable->applyNameRules(allah), QStringLiteral("a-u l/l/ha'"));
}

// The build's data folder holds the archive the viewer reads: every set and the
// code file in its first folder.
TEST(ShaperArchive, TheStagedArchiveHoldsTheResources)
{
    RXZip archive;
    const QString data = testutil::sampleData();
    ASSERT_TRUE(archive.open(data + QStringLiteral("/1.bin")));
    const Array<Ref<IArchiveFolder>> folders = archive.folders();
    ASSERT_GE(folders.size(), 1);
    GlyphSetRegistry registry(folders[0]);
    for (int id : {201, 204, 205, 302, 303, 390})
        EXPECT_TRUE(registry.registerGlyphSet(id, QString::number(id), setHasMap(id))) << id;
    for (const char* name : {"z-code.2002", "zomel_nam_filter.txt", "colortable.txt", "Amiri-OFL.txt"})
        EXPECT_FALSE(folders[0]->find(QLatin1String(name)).isNull()) << name;
    QBuffer code;
    ASSERT_TRUE(code.open(QIODevice::ReadWrite));
    ASSERT_TRUE(folders[0]->find(QStringLiteral("z-code.2002"))->extract(&code, QPointer<OperationProgress>()));
    code.seek(0);
    RXZomelShaper::GlyphCodeTable table(&code);
    EXPECT_TRUE(table.isLoaded());
    EXPECT_EQ(table.nameTable()->glyphCount, generated().codes.glyphs.size());
}
