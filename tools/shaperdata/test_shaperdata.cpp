// The generated glyph sets against the font they come from: letter forms drawn
// through our painter must cover the same ink as FreeType's rendering, and no
// outline may depend on the fill rule.
#include "shaper/glyphs/glyphcommands.h"
#include "shaper/glyphs/glyphset.h"
#include "tools/shaperdata/fontsource.h"
#include "tools/shaperdata/setwriter.h"
#include "tools/shaperdata/slotplan.h"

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
        {302, 5, 0},    {302, 6, 0},     {302, 7, 0},     {302, 8, 0},     {302, 9, 0},     {302, 18, 0},
        {302, 20, 0},   {302, 40, 302},  {302, 41, 302},  {302, 44, 0},    {302, 37, 370},  {302, 63, 0},
        {303, 33, 0},   {303, 36, 0},    {303, 48, 358},  {303, 57, 358},  {303, 226, 0},   {303, 229, 0},
        {303, 230, 0},  {303, 232, 7999}, {303, 236, 0},  {303, 239, 0},   {303, 16, 886},  {303, 22, 1749},
        {390, 177, 570}, {390, 178, 848}, {390, 179, 848}, {390, 188, 0},  {390, 189, 0},   {390, 182, 2306},
        {390, 187, 1408}, {390, 192, 0},  {390, 197, 0},   {204, 77, 0},   {205, 77, 0},    {204, 6, 1000},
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
