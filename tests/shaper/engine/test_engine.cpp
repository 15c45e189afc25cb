// Engine set-up, the number conversion and the small text helpers.
#include "enginefixture.h"

#include "shaper/codes/glyphcodetable.h"

#include <QBuffer>

#include <thread>
#include <vector>

using namespace RXZomelShaper;

// The constructor leaves the engine uninitialised, with the name and colour key checked here still
// empty. The first shape() call fills them, even when the word holds nothing to draw.
TEST(ShaperEngine, FirstShapeFillsTablesAndAnEmptyWordIsOneEmptySection)
{
    ShaperEngine engine(fixtureNames());
    EXPECT_FALSE(engine.isInitialized());
    EXPECT_TRUE(engine.kashidaNames[2].isEmpty());
    EXPECT_TRUE(engine.firstColorKey.isEmpty());

    RecordingEnv env;
    for (const char* word : {"", "   "}) {
        // Starting at -1 shows that shape() writes the width 0 itself for a blank word and does
        // not leave the caller's variable untouched.
        int width = -1;
        const QVector<Record> r = decode(engine.shape(&env, QLatin1String(word), 120, &width, CmykColor(0, 1, 0, 0)));
        ASSERT_EQ(r.size(), 2) << word;
        EXPECT_RECORD(r[0], GlyphCommand::StartSection, 0, 0, 0, 1, 0, 0, -1, -1, -1, -1);
        EXPECT_RECORD(r[1], GlyphCommand::EndSection);
        EXPECT_EQ(width, 0) << word;
    }
    EXPECT_TRUE(engine.isInitialized());
    EXPECT_EQ(engine.firstColorKey, QStringLiteral("System::Composite::vm2::FirstColor"));
    EXPECT_EQ(engine.secondColorKey, QStringLiteral("System::Composite::vm2::SecondColor"));
    // The tables the decorations index agree with the glyph sets' fixed rows.
    EXPECT_EQ(engine.widths303[22], 1749);
    EXPECT_EQ(engine.widths303[232], 7999);
    EXPECT_EQ(engine.widths204[1], 1329);
    EXPECT_EQ(engine.widths204[224], 164);
    EXPECT_EQ(engine.widths302[218], 112);
    EXPECT_EQ(engine.widths390[199], 388);
}

TEST(ShaperEngine, ConstructedFromTheCodeTableSharesItsNameTable)
{
    // Without a code file the table is empty but still shared, not copied.
    QByteArray none;
    QBuffer device(&none);
    device.open(QIODevice::ReadOnly);
    Ref<GlyphCodeTable> codes(new GlyphCodeTable(&device));
    ShaperEngine engine(codes);
    // Equal pointers prove sharing; comparing contents would prove nothing here, as two separate
    // empty tables would also match.
    EXPECT_EQ(engine.nameTable.get(), codes->nameTable().get());
}

TEST(ShaperEngine, ShapingFromSeveralThreadsAtOnceOnAFreshEngine)
{
    // This engine must not shape anything before the threads start, so that they meet its
    // first-use initialisation together. The expected result therefore comes from a second engine.
    ShaperEngine engine(fixtureNames());
    RecordingEnv reference;
    int expectedWidth = 0;
    ShaperEngine single(fixtureNames());
    const Array<float> expected =
        single.shape(&reference, QStringLiteral("b-u kash-m n2 e +g <vm2_bv>"), 120, &expectedWidth, CmykColor());
    std::vector<std::thread> threads;
    // Both result vectors get their full size before any thread runs. Each thread then writes only
    // its own element, so no lock is needed and no reallocation can move the elements.
    std::vector<int> widths(8, 0);
    std::vector<QVector<Record>> results(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            RecordingEnv env;
            results[t] =
                decode(engine.shape(&env, QStringLiteral("b-u kash-m n2 e +g <vm2_bv>"), 120, &widths[t], CmykColor()));
        });
    // Joining comes before the results are read. It is also required before the vector goes out of
    // scope, because destroying a joinable std::thread ends the program.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(widths[t], expectedWidth);
        EXPECT_EQ(results[t], decode(expected));
    }
}

TEST(ShaperEngine, NumberToGlyphWord)
{
    // Glyph words are laid out from right to left, so the digits of a number are reversed to read
    // correctly. A slash keeps the order of its groups: "12/3" gives "2 1 / 3". A hyphen swaps
    // them as well: "10-12" gives "2 1 - 0 1". Separators at either end vanish and repeated ones
    // count once.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"7", "7"},
        {"", ""},
        {"//", ""},
        {"12/3", "2 1 / 3"},
        {"10-12", "2 1 - 0 1"},
        {"2/255", "2 / 5 5 2"},
        {"/12//3-", "2 1 / 3"},
        {"1--2", "2 - 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShaperEngine::numberToGlyphWord(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;
    EXPECT_EQ(ShaperEngine::spaceOutCharacters(QString()), QString());
    EXPECT_EQ(ShaperEngine::spaceOutCharacters(QStringLiteral("ab")), QStringLiteral("a b"));
}

TEST(ShaperEngine, ParseCmykString)
{
    const struct {
        const char* text;
        bool ok;
        float c, m, y, k;
    } cases[] = {
        {"0 1 0.5 0.25", true, 0, 1, 0.5f, 0.25f},
        {"0 1 0 0 1", false, 9, 9, 9, 9}, // five numbers
        {"0  1 0 0", false, 9, 9, 9, 9},  // an empty part
        {" 0 1 0 0", false, 9, 9, 9, 9},  // a blank at the start
        {"0 1 x 0", false, 9, 9, 9, 9},   // four parts, one no number
        {"", false, 9, 9, 9, 9},
    };
    for (const auto& c : cases) {
        // The 9s stand for an untouched colour. In "0 1 x 0" two good parts come before the bad
        // one, so a parser that wrote each part as it went would leave 0 and 1 behind.
        CmykColor colour(9, 9, 9, 9);
        EXPECT_EQ(parseCmykString(colour, QLatin1String(c.text)), c.ok) << c.text;
        EXPECT_FLOAT_EQ(colour.cyan, c.c) << c.text;
        EXPECT_FLOAT_EQ(colour.magenta, c.m) << c.text;
        EXPECT_FLOAT_EQ(colour.yellow, c.y) << c.text;
        EXPECT_FLOAT_EQ(colour.black, c.k) << c.text;
    }
}

TEST(ShaperEngine, ReplaceAllAndArgumentCheck)
{
    EXPECT_EQ(replaceAll(QStringLiteral("0,1,0,0"), QStringLiteral(","), QStringLiteral(" ")),
              QStringLiteral("0 1 0 0"));
    // The inserted text is not scanned again.
    EXPECT_EQ(replaceAll(QStringLiteral("xax"), QStringLiteral("a"), QStringLiteral("aa")), QStringLiteral("xaax"));
    // The replacement is shorter than the match, so the search must go on after the inserted text:
    // "abab" becomes "bab", and the next match starts at index 1, not 2.
    EXPECT_EQ(replaceAll(QStringLiteral("abab"), QStringLiteral("ab"), QStringLiteral("b")), QStringLiteral("bb"));

    // Zero means accepted. One allowed character is enough here, as "1a" passes despite its
    // letter. The two refused texts give their length plus one: 4 for "xyz" and 1 for the empty
    // string.
    EXPECT_EQ(checkArgument(QStringLiteral("1a"), QStringLiteral("0123456789")), 0);
    EXPECT_EQ(checkArgument(QStringLiteral("xyz"), QStringLiteral("0123456789")), 4);
    EXPECT_EQ(checkArgument(QString(), QStringLiteral("0123456789")), 1);
}
