// Tile values and the painting of a line of tiles.
#include "shaper/engine/glyphstreambuilder.h"
#include "shaper/renderer/zomelprocessor.h"
#include "shaper/tiles/tile.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Path-only streams need no glyph sets, so a renderer without a package will do.
ZomelProcessor& bareRenderer()
{
    static ZomelProcessor renderer(QStringLiteral("/nonexistent/1.bin"));
    return renderer;
}

// A 6x6 disc whose right edge lies on the origin, in one pure RGB colour.
Array<float> disc(float c, float m, float y)
{
    RXZomelShaper::GlyphStreamBuilder builder(1.0f);
    builder.newSection(0, 0, c, m, y, 0, -1, -1, -1, -1);
    builder.beginPath(0);
    builder.putEllipse(-6, -3, 6, 6);
    builder.endPath();
    return builder.finish();
}

Tile tileOf(int kind, float width, float size, int gapPercent, Array<float> commands)
{
    Tile t;
    t.kind = kind;
    t.width = width;
    t.size = size;
    t.gapPercent = gapPercent;
    t.commands = commands;
    return t;
}

// Rightmost column holding a pixel whose given channel dominates, -1 if none.
int inkRight(const QImage& image, int channel)
{
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128)
                continue;
            const int v[3] = {c.red(), c.green(), c.blue()};
            if (v[channel] > 200 && v[(channel + 1) % 3] < 60 && v[(channel + 2) % 3] < 60)
                right = qMax(right, x);
        }
    return right;
}

QImage blank()
{
    QImage image(300, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

enum { Red = 0, Green = 1, Blue = 2 };

// Red word (20 + gap 10), widening spacer (advances 15, counts nothing), green mark
// whose 40-pixel picture sets its advance (gap 10), blue word (25, gap 4).
QList<Tile> sampleLine()
{
    Tile spacer = tileOf(Tile::Spacer, 15, 0, 0, Array<float>());
    spacer.stretch = Tile::MayWiden;
    Tile mark = tileOf(Tile::Mark, 30, 50, 20, disc(1, 0, 1));
    mark.pixmap = QImage(40, 10, QImage::Format_ARGB32_Premultiplied);
    mark.pixmap.fill(Qt::gray);
    return {tileOf(Tile::Word, 20, 100, 10, disc(0, 1, 1)), spacer, mark,
            tileOf(Tile::Word, 25, 100, 4, disc(1, 1, 0))};
}

} // namespace

TEST(Tile, DefaultsAndSharedStreamOnCopy)
{
    const Tile t;
    EXPECT_EQ(t.kind, Tile::Empty);
    EXPECT_TRUE(t.text.isNull());
    EXPECT_TRUE(t.commands.isNull());
    EXPECT_TRUE(t.pixmap.isNull());
    EXPECT_EQ(t.reserved4, -1);
    EXPECT_EQ(t.stretch, Tile::FixedWidth);
    EXPECT_FALSE(t.joinNext);

    Tile copy;
    {
        Tile original = tileOf(Tile::Word, 5, 10, 1, disc(0, 1, 1));
        const float first = original.commands[0];
        copy = original;
        EXPECT_TRUE(copy.commands.sharesWith(original.commands));
        original = Tile();
        EXPECT_EQ(copy.commands[0], first);
    }
    EXPECT_GT(copy.commands.size(), 0);
    EXPECT_EQ(copy.width, 5);
}

TEST(Tile, AdvanceTakesPictureWidthOnlyForDrawnKinds)
{
    Tile word = tileOf(Tile::Word, 12, 10, 0, Array<float>());
    EXPECT_EQ(word.advance(), 12);
    word.pixmap = QImage(33, 5, QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(word.advance(), 33);
    Tile spacer = tileOf(Tile::Spacer, 2, 10, 0, Array<float>());
    spacer.pixmap = word.pixmap;
    EXPECT_EQ(spacer.advance(), 2);
    EXPECT_FLOAT_EQ(tileOf(Tile::Word, 0, 50, 20, Array<float>()).gap(), 10.0f);
}

TEST(PaintTiles, LineWidthByMode)
{
    const QList<Tile> line = sampleLine();
    struct Case {
        int mode;
        float width;
    } cases[] = {{1, 105}, {3, 105}, {2, 109}, {0, 85}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(lineWidth(line, c.mode), c.width) << "mode " << c.mode;

    Tile fixed = tileOf(Tile::Spacer, 0.5f, 40, 10, Array<float>());
    EXPECT_FLOAT_EQ(lineWidth({fixed}, 2), 24.0f); // 40 x 0.5 and its gap
    EXPECT_FLOAT_EQ(lineWidth({tileOf(Tile::Empty, 9, 40, 10, Array<float>())}, 2), 0.0f);
}

TEST(PaintTiles, PositionsRightToLeftFromTheModesAnchor)
{
    // Where one disc painted at x ends up, to take the raster's rounding out.
    QImage probe = blank();
    {
        QPainter p(&probe);
        paintTiles(&bareRenderer(), &p, {tileOf(Tile::Word, 20, 100, 10, disc(0, 1, 1))}, 100, 10, 0);
    }
    const int offset = inkRight(probe, Red) - 100;
    ASSERT_GT(inkRight(probe, Red), 0);

    // The first tile sits at the right end; the green one 45 further left (gap 10,
    // advance 20, then the spacer's 15), the blue one 50 more (gap 10, picture 40).
    struct Case {
        int mode;
        float x;
        float first;
    } cases[] = {{0, 200, 200}, {2, 200, 200}, {1, 50, 155}, {3, 100, 152.5f}};
    for (const Case& c : cases) {
        QImage image = blank();
        {
            QPainter p(&image);
            paintTiles(&bareRenderer(), &p, sampleLine(), c.x, 10, c.mode);
        }
        SCOPED_TRACE(c.mode);
        EXPECT_NEAR(inkRight(image, Red), c.first + offset, 1);
        EXPECT_NEAR(inkRight(image, Green), c.first - 45 + offset, 1);
        EXPECT_NEAR(inkRight(image, Blue), c.first - 95 + offset, 1);
        // The picture only measures: its grey never reaches the page.
        EXPECT_NE(image.pixelColor(int(c.first) - 60, 10), QColor(Qt::gray));
    }
}

TEST(PaintTiles, SingleTileCentredAndEmptyLineUntouched)
{
    QImage image = blank();
    QPainter p(&image);
    const QTransform before = p.worldTransform();
    paintTiles(&bareRenderer(), &p, {}, 100, 10, 3);
    EXPECT_EQ(p.worldTransform(), before);
    p.end();
    EXPECT_EQ(inkRight(image, Red), -1);
    for (int x = 0; x < image.width(); ++x)
        ASSERT_EQ(image.pixel(x, 10), 0u);

    // Centred by its own advance, the gap after the last tile left out.
    QImage centred = blank(), right = blank();
    {
        QPainter a(&centred), b(&right);
        const QList<Tile> one = {tileOf(Tile::Word, 40, 100, 50, disc(0, 1, 1))};
        paintTiles(&bareRenderer(), &a, one, 100, 10, 3);
        paintTiles(&bareRenderer(), &b, one, 120, 10, 0);
    }
    EXPECT_EQ(inkRight(centred, Red), inkRight(right, Red));
}

TEST(PaintGlyphs, PaintsTheStreamAtTheOrigin)
{
    QImage a = blank(), b = blank();
    {
        QPainter pa(&a), pb(&b);
        paintGlyphs(&bareRenderer(), &pa, disc(1, 1, 0), 80, 10);
        paintGlyphs(&bareRenderer(), &pb, disc(1, 1, 0), 130, 10);
    }
    ASSERT_GT(inkRight(a, Blue), 0);
    EXPECT_EQ(inkRight(b, Blue) - inkRight(a, Blue), 50);
}
