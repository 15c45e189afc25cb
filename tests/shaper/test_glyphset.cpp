/*
 * Checks the reading of glyph sets, which consist of an outline file (.pth) and an optional map
 * (.gmp), and the registry that finds and keeps them. A glyph code goes through the map to an
 * outline number, and appendGlyph() adds that outline, scaled in thousandths, to a path. Most
 * checks look at a square's size, since squares of different sides tell which outline was drawn.
 * Files come from a fake archive folder or a real directory. A set is read either at registration
 * or when first asked for, and in both cases damage keeps it out of the registry.
 */
#include "shaper/glyphs/glyphset.h"
#include "tests/shaper/glyphfixture.h"

#include <QBuffer>
#include <QFile>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The result of readGlyphMap() is not passed on; a refused map shows as an empty hash.
QHash<int, int> mapOf(const QByteArray& text)
{
    GlyphSet set(302, QStringLiteral("302"));
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QTextStream in(&buffer);
    in.setCodec("UTF-8");
    set.readGlyphMap(in);
    return set.glyphMapping();
}

QList<QPointF> pointsOf(const QPainterPath& path)
{
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points << QPointF(path.elementAt(i).x, path.elementAt(i).y);
    return points;
}

Ref<GlyphSetRegistry> registryWith(FakeArchiveFolder* folder)
{
    // The registry's Ref owns the folder from here on. A test may go on using its raw pointer
    // while the registry lives.
    return Ref<GlyphSetRegistry>(new GlyphSetRegistry(Ref<IArchiveFolder>(folder)));
}

} // namespace

TEST(GlyphMap, LinesNumberTheCodesInFileOrder)
{
    // The value is the running position over all lines, not the line number: 5 gets 0 and the
    // range 7-9 gets 1, 2 and 3. A repeated code uses up a position too, so in 4, 6, 4 the last 4
    // gets 2. In the range that ends at 2147483647, an int counter stepping past the end would
    // overflow.
    struct Case {
        const char* text;
        QHash<int, int> expected;
    } const cases[] = {
        {"5\n7-9\n", {{5, 0}, {7, 1}, {8, 2}, {9, 3}}},
        {"4\n6\n4\n", {{4, 2}, {6, 1}}},    // a repeated code keeps its last place
        {" 6 \n\n\n2\n", {{6, 0}, {2, 1}}}, // lines trimmed, empty lines skipped
        // A reversed range, text that is no number or a range with a part
        // missing is damage: the whole map is refused.
        {"12-10\n3\n", {}},
        {"x\n1\n", {}},
        {"3-\n", {}},
        {"2147483646-2147483647\n", {{2147483646, 0}, {2147483647, 1}}}, // a range ending at the largest code ends
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapOf(c.text), c.expected) << c.text;
}

TEST(GlyphMap, MapsWiderThanAnySetAreRefusedBeforeTheyAreWalked)
{
    // Each range has 40001 codes, 80002 together, so the limit must hold for the running total and
    // not just for one range.
    QByteArray twice;
    twice.append("0-40000\n").append("0-40000\n"); // each range fits, the two do not
    struct Case {
        const char* what;
        QByteArray text;
        bool accepted;
    } const cases[] = {
        {"one range of 300 million codes", "0-300000000", false},
        {"a range of 1.8 million codes", "176-1793182-189", false},
        {"the largest map", "0-65535\n", true},
        {"one entry past it", "0-65535\n7\n", false},
        {"two ranges together past it", twice, false},
    };
    for (const Case& c : cases) {
        GlyphSet set(302, QStringLiteral("302"));
        QBuffer buffer;
        buffer.setData(c.text);
        buffer.open(QIODevice::ReadOnly);
        QTextStream in(&buffer);
        EXPECT_EQ(set.readGlyphMap(in), c.accepted) << c.what;
        // 0-65535 is exactly 65536 entries, the most a map may have. A refused map keeps nothing,
        // not even the entries that were still within the limit.
        EXPECT_EQ(set.glyphMapping().size(), c.accepted ? 65536 : 0) << c.what;
    }

    // Malformed ranges are damage with a message, not empty sets.
    struct Bad {
        const char* text;
        const char* says;
    } const bad[] = {
        {"-5-3", "line 1: \"-5-3\" is no range of codes"},
        {"300000000-0", "line 1: \"300000000-0\" is no range of codes"},
        {"5\n9-7\n", "line 2: \"9-7\""},
        {"5-6-7", "\"5-6-7\""},
        {"x", "\"x\""},
        {"99999999999", "\"99999999999\""},
        {"0-65535\n7\n", "line 2: more than 65536 entries"},
    };
    for (const Bad& b : bad) {
        GlyphSet set(302, QStringLiteral("302"));
        QBuffer buffer;
        buffer.setData(b.text);
        buffer.open(QIODevice::ReadOnly);
        QTextStream in(&buffer);
        EXPECT_FALSE(set.readGlyphMap(in)) << b.text;
        EXPECT_TRUE(set.glyphMapping().isEmpty()) << b.text;
        EXPECT_TRUE(set.mapError().contains(QString::fromUtf8(b.says))) << b.text << " " << qPrintable(set.mapError());
    }

    // The registry leaves such a set out.
    auto* folder = new FakeArchiveFolder;
    folder->add(QStringLiteral("0302-sa302_2.pth"), outlineFile({squareOutline(0, 0, 0, 10)}));
    folder->add(QStringLiteral("0302-sa302_2.gmp"), "0-300000000");
    Ref<GlyphSetRegistry> registry = registryWith(folder);
    EXPECT_FALSE(registry->registerGlyphSet(302, QStringLiteral("302"), true));
    EXPECT_FALSE(registry->contains(302));
    // The outline file is good here, so the reason must come from the map and be passed up by the
    // registry.
    EXPECT_TRUE(registry->lastError().contains("more than")) << qPrintable(registry->lastError());
}

TEST(GlyphSetRegistry, LoadsSetsFromTheArchiveFolder)
{
    auto* folder = new FakeArchiveFolder;
    folder->add(QStringLiteral("0302-sa302_2.pth"),
                outlineFile({squareOutline(0, 0, 0, 10), squareOutline(1, 0, 0, 20), squareOutline(2, 0, 0, 30),
                             squareOutline(3, 0, 0, 40)}));
    folder->add(QStringLiteral("0302-sa302_2.gmp"), "5\n7-9\n");
    folder->add(QStringLiteral("0204-sa204_2.pth"),
                outlineFile({squareOutline(37, 0, 0, 7), squareOutline(2, 0, 0, 3)}));
    Ref<GlyphSetRegistry> registry = registryWith(folder);

    ASSERT_TRUE(registry->registerGlyphSet(302, QStringLiteral("302"), true));
    ASSERT_TRUE(registry->registerGlyphSet(204, QStringLiteral("204"), false));
    // The ids come back sorted, although 302 was registered first.
    EXPECT_EQ(registry->setIds(), (QList<int>{204, 302}));

    // Code 8 is the third entry of the map: outline 2, the square of side 30.
    QPainterPath path;
    registry->glyphSet(302)->appendGlyph(path, 8, 0, 0, 1000, 1000);
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 30, 30));
    QPainterPath none;
    // Code 6 lies between the map's entries 5 and 7-9, so it has no outline and the path stays
    // empty.
    registry->glyphSet(302)->appendGlyph(none, 6, 0, 0, 1000, 1000);
    EXPECT_TRUE(none.isEmpty());

    // Without a map, code 37 is outline 37.
    QPainterPath identity;
    registry->glyphSet(204)->appendGlyph(identity, 37, 0, 0, 1000, 1000);
    EXPECT_EQ(identity.boundingRect(), QRectF(0, 0, 7, 7));
}

TEST(GlyphSetRegistry, SecondRegistrationIsRefused)
{
    auto* folder = new FakeArchiveFolder;
    folder->add(QStringLiteral("0201-sa201_2.pth"), outlineFile({squareOutline(1, 0, 0, 5)}));
    Ref<GlyphSetRegistry> registry = registryWith(folder);
    ASSERT_TRUE(registry->registerGlyphSet(201, QStringLiteral("201"), false));
    // The address is compared later to show that the refused call did not replace the set.
    GlyphSet* first = registry->glyphSet(201).get();
    EXPECT_FALSE(registry->registerGlyphSet(201, QStringLiteral("201"), false));
    EXPECT_EQ(registry->glyphSet(201).get(), first);
}

TEST(GlyphSetRegistry, MissingOrUnreadableFilesAreNotRegistered)
{
    auto* folder = new FakeArchiveFolder;
    const QByteArray good = outlineFile({squareOutline(0, 0, 0, 5)});
    folder->add(QStringLiteral("0302-sa302_2.pth"), good); // its map is missing
    // The false marks a file that is there but cannot be read, once for an outline and once for a
    // map.
    folder->add(QStringLiteral("0303-sa303_2.pth"), good, false);
    folder->add(QStringLiteral("0390-sa390_2.pth"), good);
    folder->add(QStringLiteral("0390-sa390_2.gmp"), "1\n", false);
    Ref<GlyphSetRegistry> registry = registryWith(folder);
    EXPECT_FALSE(registry->registerGlyphSet(201, QStringLiteral("201"), false));
    EXPECT_FALSE(registry->registerGlyphSet(302, QStringLiteral("302"), true));
    EXPECT_FALSE(registry->registerGlyphSet(303, QStringLiteral("303"), false));
    EXPECT_FALSE(registry->registerGlyphSet(390, QStringLiteral("390"), true));
    EXPECT_TRUE(registry->setIds().isEmpty());
    // The outline alone is enough when no map is asked for.
    EXPECT_TRUE(registry->registerGlyphSet(302, QStringLiteral("302"), false));
}

TEST(GlyphSetRegistry, DamagedOutlineFilesAreRefused)
{
    const QByteArray good = outlineFile({squareOutline(0, 0, 0, 5), squareOutline(1, 1, 1, 5)});
    QByteArray hugeContours = outlineFile({FixtureOutline{0, {}}});
    // An outline without contours ends in its 4-byte contour count, so exchanging the last four
    // bytes changes the count alone. It is little-endian: ff ff ff 7f is 2147483647. A reader that
    // reserved memory by it before checking would ask for far too much.
    hugeContours.chop(4);
    hugeContours.append(QByteArray::fromHex("ffffff7f")); // 2^31-1 contours, nothing follows
    QByteArray negativeSegments = outlineFile({squareOutline(0, 0, 0, 5)});
    // The places are counted from the end of the file, where the square's last segment has three
    // points of 16 bytes. The segment count starts 48 + 4 + 16 + 8 = 76 bytes before the end, so a
    // change to the fixture's layout has to be followed here.
    negativeSegments.replace(negativeSegments.size() - 3 * 16 - 4 - 16 - 8, 4, QByteArray::fromHex("ffffffff"));
    QByteArray manyPoints = outlineFile({squareOutline(0, 0, 0, 5)});
    // The point count is the two bytes directly before those three points.
    manyPoints.replace(manyPoints.size() - 3 * 16 - 2, 2, QByteArray::fromHex("ffff"));

    struct Case {
        const char* what;
        QByteArray bytes;
    } const cases[] = {
        {"empty file", QByteArray()},
        {"cut in the header", good.left(100)},
        {"more outlines declared than present", outlineFile({squareOutline(0, 0, 0, 5)}, 1000)},
        {"contour count beyond the data", hugeContours},
        {"negative segment count", negativeSegments},
        {"point count beyond the data", manyPoints},
        {"cut inside a point", good.left(good.size() - 5)},
    };
    for (const Case& c : cases) {
        // A fresh folder and registry for each case keep one refusal from hiding another.
        auto* folder = new FakeArchiveFolder;
        folder->add(QStringLiteral("0204-sa204_2.pth"), c.bytes);
        Ref<GlyphSetRegistry> registry = registryWith(folder);
        EXPECT_FALSE(registry->registerGlyphSet(204, QStringLiteral("204"), false)) << c.what;
        EXPECT_FALSE(registry->contains(204)) << c.what;
    }
    auto* folder = new FakeArchiveFolder;
    folder->add(QStringLiteral("0204-sa204_2.pth"), good);
    // The counter-check: the undamaged bytes pass, so the refusals above are due to the damage and
    // not to the fixture.
    EXPECT_TRUE(registryWith(folder)->registerGlyphSet(204, QStringLiteral("204"), false));
}

TEST(GlyphSetRegistry, ReadsSetFilesFromTheBaseDirectoryWithoutAFolder)
{
    QTemporaryDir dir;
    QFile pth(dir.filePath(QStringLiteral("0303-sa303_2.pth")));
    ASSERT_TRUE(pth.open(QIODevice::WriteOnly));
    pth.write(outlineFile({squareOutline(0, 0, 0, 9)}));
    // Closing writes out what QFile still buffers; the registry opens the file by its path and
    // would otherwise find it incomplete.
    pth.close();
    QFile gmp(dir.filePath(QStringLiteral("0303-sa303_2.gmp")));
    ASSERT_TRUE(gmp.open(QIODevice::WriteOnly));
    gmp.write("48\n");
    gmp.close();

    // The braces matter: with round ones this line would declare a function. The null folder makes
    // the registry look in the base directory.
    GlyphSetRegistry registry{Ref<IArchiveFolder>()};
    registry.setBaseDirectory(dir.path());
    ASSERT_TRUE(registry.registerGlyphSet(303, QStringLiteral("303"), true));
    QPainterPath path;
    // The map has one line, so code 48 is entry 0 and draws outline 0.
    registry.glyphSet(303)->appendGlyph(path, 48, 0, 0, 1000, 1000);
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 9, 9));
    EXPECT_FALSE(registry.registerGlyphSet(390, QStringLiteral("390"), true));
}

TEST(GlyphSet, ReadsHeaderAndKeepsTheLastOfRepeatedOutlines)
{
    GlyphSet set(204, QStringLiteral("204"));
    QByteArray bytes = outlineFile({squareOutline(3, 0, 0, 5), squareOutline(3, 0, 0, 8)});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    ASSERT_TRUE(set.readOutlines(in));
    // Both records count, but they share number 3 and so leave one table entry. The later one,
    // with side 8, is what gets drawn.
    EXPECT_EQ(set.outlineCount(), 2);
    EXPECT_EQ(set.outlineTable().size(), 1);
    EXPECT_EQ(set.header1to11[0], 1);
    EXPECT_EQ(set.header1to11[10], 11);
    EXPECT_EQ(set.header12to15[2], 0x02); // low byte only
    EXPECT_EQ(set.header16to20[4], 4);
    EXPECT_EQ(set.header22, 22);
    // No registry is involved, so the test has to choose the mapping itself: code 3 is outline 3.
    set.useIdentityMap();
    QPainterPath path;
    set.appendGlyph(path, 3, 0, 0, 1000, 1000);
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 8, 8));
}

TEST(GlyphSet, AppendsScaledContoursAndSkipsUnknownSegments)
{
    // One contour with a line, a segment of a type that is not drawn, and a curve. The start point
    // belongs to the contour, not to a segment.
    const FixtureContour contour{QPointF(100, -50),
                                 {FixtureSegment{1, {QPointF(200, -50)}},
                                  FixtureSegment{2, {QPointF(7, 7), QPointF(8, 8)}},
                                  FixtureSegment{3, {QPointF(200, 0), QPointF(150, 50), QPointF(100, 0)}}}};
    GlyphSet set(204, QStringLiteral("204"));
    QByteArray bytes = outlineFile({FixtureOutline{1, {contour}}, squareOutline(2, 0, 0, 1)});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    ASSERT_TRUE(set.readOutlines(in));
    // The type-2 segment's points were consumed: the outline after it still reads.
    EXPECT_EQ(set.outlineTable().size(), 2);
    set.useIdentityMap();

    QPainterPath path;
    set.appendGlyph(path, 1, 10, 20, 2000, 2000);
    const QList<QPointF> points = pointsOf(path);
    // A point is scaled and then moved, without turning y round: 100, -50 at scale 2 from 10, 20
    // gives 210, -80. The points 7, 7 and 8, 8 of the type-2 segment do not appear, and the last
    // point closes the contour.
    const QList<QPointF> expected = {QPointF(210, -80), QPointF(410, -80), QPointF(410, 20),
                                     QPointF(310, 120), QPointF(210, 20),  QPointF(210, -80)};
    EXPECT_EQ(points, expected);
    EXPECT_TRUE(path.elementAt(2).isCurveTo());
    EXPECT_EQ(path.fillRule(), Qt::OddEvenFill);

    QPainterPath unscaledY;
    set.appendGlyph(unscaledY, 2, 0, 0, 3000, 1000);
    // The two scales are independent: a square of side 1 becomes 3 wide and 1 high.
    EXPECT_EQ(unscaledY.boundingRect(), QRectF(0, 0, 3, 1));
}

TEST(GlyphSetRegistry, SetsRegisteredOnUseAreReadWhenFirstAskedFor)
{
    auto* folder = new FakeArchiveFolder;
    folder->add(QStringLiteral("0302-sa302_2.pth"), outlineFile({squareOutline(0, 0, 0, 10)}));
    folder->add(QStringLiteral("0302-sa302_2.gmp"), "8\n");
    folder->add(QStringLiteral("0390-sa390_2.pth"), outlineFile({squareOutline(0, 0, 0, 5)}));
    folder->add(QStringLiteral("0390-sa390_2.gmp"), "0-300000000"); // refused map
    folder->add(QStringLiteral("0205-sa205_2.pth"), QByteArray("cut"));
    Ref<GlyphSetRegistry> registry = registryWith(folder);

    ASSERT_TRUE(registry->registerGlyphSetOnUse(302, QStringLiteral("302"), true));
    ASSERT_TRUE(registry->registerGlyphSetOnUse(390, QStringLiteral("390"), true));
    ASSERT_TRUE(registry->registerGlyphSetOnUse(205, QStringLiteral("205"), false));
    // Registering on use succeeds even without files, so its result says nothing about whether the
    // set can be read.
    ASSERT_TRUE(registry->registerGlyphSetOnUse(201, QStringLiteral("201"), false)); // no files at all
    // A pending set is a registered one, for either way of registering.
    EXPECT_FALSE(registry->registerGlyphSetOnUse(302, QStringLiteral("302"), true));
    EXPECT_FALSE(registry->registerGlyphSet(302, QStringLiteral("302"), true));

    // Nothing was read yet: the outline put in its place now is the one drawn.
    folder->add(QStringLiteral("0302-sa302_2.pth"), outlineFile({squareOutline(0, 0, 0, 25)}));
    // This call reads the files. The pointer comparison below shows that a second call returns the
    // same set and does not build a new one.
    const Ref<GlyphSet> set = registry->glyphSet(302);
    ASSERT_FALSE(set.isNull());
    QPainterPath path;
    set->appendGlyph(path, 8, 0, 0, 1000, 1000);
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 25, 25));
    EXPECT_EQ(registry->glyphSet(302).get(), set.get());

    // Damaged or missing sets are then not there, as an eager registration leaves them.
    EXPECT_FALSE(registry->contains(390));
    EXPECT_TRUE(registry->lastError().contains("more than")) << qPrintable(registry->lastError());
    EXPECT_TRUE(registry->glyphSet(205).isNull());
    // Listing settles what is still pending too: 201 has no files and is missing from the list,
    // although nobody asked for it before.
    EXPECT_EQ(registry->setIds(), (QList<int>{302}));
    EXPECT_FALSE(registry->contains(201));
}

TEST(GlyphSetRegistry, ThreadsAskingAtOnceGetTheOneSet)
{
    // A race shows by chance, so the test repeats with a new registry whose sets are still unread.
    // The 400 outlines make the first read longer and an overlap more likely.
    for (int round = 0; round < 20; ++round) {
        auto* folder = new FakeArchiveFolder;
        QVector<FixtureOutline> outlines;
        for (int i = 0; i < 400; ++i)
            outlines << squareOutline(i, 0, 0, 1 + i % 50);
        folder->add(QStringLiteral("0204-sa204_2.pth"), outlineFile(outlines));
        folder->add(QStringLiteral("0201-sa201_2.pth"), outlineFile({squareOutline(3, 0, 0, 4)}));
        Ref<GlyphSetRegistry> registry = registryWith(folder);
        ASSERT_TRUE(registry->registerGlyphSetOnUse(204, QStringLiteral("204"), false));
        ASSERT_TRUE(registry->registerGlyphSetOnUse(201, QStringLiteral("201"), false));
        std::vector<GlyphSet*> seen(8, nullptr);
        std::vector<std::thread> threads;
        // Odd threads ask for set 204 directly, even ones go through setIds() first, so both ways
        // of triggering the read compete. t is captured by value because the loop goes on changing
        // it, and each thread writes just its own element of seen, which needs no lock.
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t]() {
                const Ref<GlyphSet> s = t % 2 ? registry->glyphSet(204) : Ref<GlyphSet>();
                if (t % 2 == 0)
                    registry->setIds();
                seen[t] = t % 2 ? s.get() : registry->glyphSet(204).get();
            });
        // All threads must have ended before seen is read. The raw pointers stay valid because the
        // registry still holds the set.
        for (std::thread& t : threads)
            t.join();
        ASSERT_NE(seen[0], nullptr);
        for (GlyphSet* s : seen)
            EXPECT_EQ(s, seen[0]);
        EXPECT_EQ(seen[0]->outlineCount(), 400);
        EXPECT_EQ(registry->setIds(), (QList<int>{201, 204}));
    }
}
