// One reading of a spacer's stretch flag on both sides: the hadith layout writes
// the verse spacers, the tiled text widget and lineWidth read them. A verse line
// keeps its marks two space units in from the edges and centres its words; read
// the other way round the widening factors (2.0 each) overflow the line.
#include "storage/cache/textdata.h"
#include "tests/testutil/testdata.h"
#include "shaper/layout/hadithlayout.h"
#include "shaper/renderer/zomelprocessor.h"
#include "views/hadithwidget.h"

#include "tests/testutil/widgetapp.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

ZomelProcessor& renderer()
{
    static ZomelProcessor r(QDir(testutil::sampleData()).filePath(QStringLiteral("1.bin")));
    return r;
}

// Words of (code, text) segments as the data cache hands them over.
std::unique_ptr<TextData> textOf(const QList<QPair<int, QString>>& words)
{
    QString marked, subtokens;
    for (int w = 0; w < words.size(); ++w) {
        marked += QStringLiteral("<w>") + words.at(w).second + QStringLiteral("</w>");
        subtokens += (w ? QStringLiteral(";") : QString())
                     + QStringLiteral("%1:%2").arg(words.at(w).first).arg(words.at(w).second.size());
    }
    return std::make_unique<TextData>(1, marked, marked, QString(), QString(), subtokens);
}

TEST(StretchFlag, VerseLineKeepsItsMarksInAndCentresItsWords)
{
    testutil::ensureWidgetApp();
    if (renderer().failed)
        FAIL() << "no shaper archive";
    auto text =
        textOf({{10, QString()}, {32, QString::fromUtf8("قِفا")}, {32, QString::fromUtf8("نبكِ")}, {12, QString()}});
    QList<Tile> tiles;
    QList<TextParagraph> paragraphs;
    QList<int> starts;
    layoutHadithText(false, &tiles, &paragraphs, &starts, text.get(), &renderer(), 20, true);
    ASSERT_EQ(tiles.size(), 8);
    ASSERT_EQ(paragraphs.size(), 1);
    EXPECT_EQ(paragraphs.at(0).wrapMode, 1);

    const int unit = 20;
    HadithWidget w;
    w.resize(600, 200);
    w.setContent(tiles, paragraphs, starts, {}, unit);
    const int left = w.margin(), right = w.margin() + w.availableWidth();
    const QList<TilePlacement>& pl = w.placements();
    ASSERT_EQ(pl.size(), 8);
    // Opening mark (tile 1) two units from the right edge, closing mark (tile 6)
    // two units from the left edge.
    EXPECT_EQ(pl.at(1).x + tiles.at(1).pixmap.width(), right - 2 * unit);
    EXPECT_NEAR(pl.at(6).x, left + 2 * unit, 1);
    // The words sit with equal room on both sides.
    const int roomRight = pl.at(1).x - (pl.at(3).x + tiles.at(3).pixmap.width());
    const int roomLeft = pl.at(4).x - (pl.at(6).x + tiles.at(6).pixmap.width());
    EXPECT_GT(roomRight, 0);
    EXPECT_NEAR(roomRight, roomLeft, 2);

    // lineWidth counts the fixed spacers (size times factor) and not the widening ones.
    QList<Tile> line = tiles;
    for (Tile& t : line)
        if (t.kind == Tile::Spacer)
            t.size = 10;
    float drawn = 0;
    for (const Tile& t : line)
        if (t.isDrawn())
            drawn += t.advance();
    EXPECT_FLOAT_EQ(lineWidth(line, 0), drawn + 2 * 10 * 2.0f);
}

} // namespace
