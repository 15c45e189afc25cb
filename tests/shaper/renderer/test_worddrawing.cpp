/*
 * Drives one shared renderer through drawing Arabic words to a painter, a pixmap, an image and
 * HTML, and checks sizes, ink positions and shaping counts. Most checks turn text into glyph names
 * first, measure with a null painter, then compare that width with what gets painted. The renderer
 * and its caches outlive a single test, so shaping counts are compared with a baseline read inside
 * the test. The last part compares ornament tags with outlines taken straight from the glyph set.
 */
#include "rendererfixture.h"

#include "shaper/glyphs/glyphset.h"
#include "shaper/renderer/htmltext.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPainter>
#include <QRegularExpression>

#include <atomic>
#include <thread>
#include <vector>

using RXZomelShaper::CmykColor;

namespace {

// Components run cyan, magenta, yellow, black from 0 to 1, so red is full magenta plus full
// yellow.
const CmykColor black(0, 0, 0, 1);
const CmykColor red(0, 1, 1, 0);

// QPixmap needs a GUI application; one for the whole program.
void ensureGuiApp()
{
    // Static because QGuiApplication keeps referring to argc and argv for its whole life, long
    // after this function has returned.
    static int argc = 1;
    static char name[] = "shaper_renderer_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
}

// Starts fully transparent, so alpha alone tells ink from background. The format matches the one
// renderWordImage returns.
QImage canvas(int w = 600, int h = 80)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Columns [left, right] holding ink, or (-1, -1).
QPair<int, int> inkColumns(const QImage& image)
{
    int left = -1, right = -1;
    // Columns are walked left to right, so the first inked one fixes left and each later one moves
    // right. One inked pixel settles a column, hence the break. Even the faintest antialiased
    // pixel counts.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 0) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
    return qMakePair(left, right);
}

QString word(const char* arabic)
{
    return sharedRenderer().toGlyphNames(QString::fromUtf8(arabic));
}

} // namespace

TEST(WordDrawing, ScaledSizes)
{
    // Each size grows by half and loses any fraction: 11 gives 16.5, expected as 16.
    const int cases[][2] = {{10, 15}, {11, 16}, {16, 24}, {20, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(ZomelProcessor::scaledSize(c[0]), c[1]);
}

TEST(WordDrawing, MeasureMatchesPaintAndUsesTheCache)
{
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    const QString w = word("حدثنا");
    // Counts below are relative to this value. The first draw adds one only if this word, in black
    // at size 12, has not been shaped earlier in the process.
    const int calls = r.shapeCallCount();
    // With a null painter the call only measures, but it still has to shape the word, which fills
    // the cache for the painted call below.
    const int measured = r.drawWord(nullptr, w, 12, 0, 0, black);
    EXPECT_GT(measured, 0);
    EXPECT_EQ(r.shapeCallCount(), calls + 1);

    QImage image = canvas();
    QPainter painter(&image);
    // x is the right edge of the word's box, so the word extends left from 400 to 400 - measured.
    EXPECT_EQ(r.drawWord(&painter, w, 12, 400, 10, black), measured);
    painter.end();
    EXPECT_EQ(r.shapeCallCount(), calls + 1); // same word, colour and size: no new shaping

    // The ink lies inside the box, right edge at x, with margins on both sides.
    const QPair<int, int> ink = inkColumns(image);
    EXPECT_GE(ink.first, 400 - measured);
    EXPECT_LE(ink.second, 400);
    EXPECT_GT(ink.second, 400 - measured / 2);

    // The box holds the engine's advance and at least the font's space beside it.
    float shaped = 0;
    const float em = float(ZomelProcessor::scaledSize(12));
    r.shapeWord(w, em, black, &shaped);
    EXPECT_GE(measured, int(shaped + 2 * ZomelProcessor::halfWordSpace(em)));
    EXPECT_GE(measured, int(1.14f * shaped));

    // Expecting calls + 2 here also pins down that the direct shapeWord call above left the count
    // alone; the one addition is the new colour.
    r.drawWord(nullptr, w, 12, 0, 0, red);
    EXPECT_EQ(r.shapeCallCount(), calls + 2);
    r.drawWord(nullptr, w, 14, 0, 0, red);
    EXPECT_EQ(r.shapeCallCount(), calls + 3);
    // The flag is not part of the key.
    CmykColor flagged = red;
    flagged.flag = true;
    r.drawWord(nullptr, w, 14, 0, 0, flagged);
    EXPECT_EQ(r.shapeCallCount(), calls + 3);
}

TEST(WordDrawing, WordsRunRightToLeftWithoutGaps)
{
    ZomelProcessor& r = sharedRenderer();
    const QStringList list = {word("قال"), word("حدثنا"), word("عن")};
    int widths[3];
    for (int i = 0; i < 3; ++i)
        widths[i] = r.drawWord(nullptr, list[i], 10, 0, 0, black);

    QImage together = canvas();
    {
        QPainter p(&together);
        // The null-painter widths must add up to what the painted run returns, so drawWords puts
        // no extra space between boxes.
        EXPECT_EQ(r.drawWords(&p, list, 10, 300, 5, black), widths[0] + widths[1] + widths[2]);
    }
    QImage apart = canvas();
    {
        QPainter p(&apart);
        r.drawWord(&p, list[0], 10, 300, 5, black);
        // Each box starts where the one before it ends: the right edges are 300, 300 - widths[0],
        // then 300 - widths[0] - widths[1].
        r.drawWord(&p, list[1], 10, 300 - widths[0], 5, black);
        r.drawWord(&p, list[2], 10, 300 - widths[0] - widths[1], 5, black);
    }
    // Compares every pixel, so a shift of a single pixel in any word fails. Both painters have
    // gone out of scope by now and finished their images.
    EXPECT_EQ(together, apart);
    EXPECT_EQ(inkColumns(together).first >= 300 - widths[0] - widths[1] - widths[2], true);

    // drawText goes through the markup.
    const QString text = QString::fromUtf8("قال حدثنا عن");
    // Takes the raw text, not glyph names. The spaces in it add no width, since each word's box
    // already carries its own margins.
    EXPECT_EQ(r.drawText(nullptr, text, 10, 0, 0, black), widths[0] + widths[1] + widths[2]);
}

TEST(WordDrawing, PixmapAndImageGeometry)
{
    ensureGuiApp();
    ZomelProcessor& r = sharedRenderer();
    const QString w = word("حدثنا");
    Array<float> commands;
    const QPixmap pixmap = r.renderWordPixmap(w, 10, black, commands);
    float shaped = 0;
    // 15 is the scaled size for 10, so this shapes the word just as the pixmap call did and the
    // command counts can be compared.
    const Array<float> direct = r.shapeWord(w, 15, black, &shaped);
    // Twice the scaled size less one: 10 scales to 15 and gives 29; further down, 16 scales to 24
    // and gives 47.
    EXPECT_EQ(pixmap.height(), 29);
    EXPECT_GE(pixmap.width(), int(shaped + 2 * ZomelProcessor::halfWordSpace(15)));
    ASSERT_GT(commands.size(), 0);
    EXPECT_EQ(commands.size(), direct.size());

    Array<float> imageCommands;
    const QImage image = r.renderWordImage(w, 16, black, imageCommands);
    EXPECT_EQ(image.height(), 47);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    const QPair<int, int> ink = inkColumns(image);
    EXPECT_GT(ink.first, 0); // a margin on either side
    EXPECT_LT(ink.second, image.width() - 1);
    // A pixmap may be held in the platform's own format, so it is converted before the comparison;
    // QImage equality needs matching formats.
    EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              r.renderWordImage(w, 10, black, imageCommands));

    // A word that draws nothing gives a null pixmap.
    EXPECT_TRUE(r.renderWordPixmap(QString(), 10, black, commands).isNull());
}

TEST(WordDrawing, HtmlImageCarriesThePng)
{
    ZomelProcessor& r = sharedRenderer();
    QSize size;
    const QString html = r.wordToHtmlImage(word("قال"), 10, black, QStringLiteral("middle"), &size);
    EXPECT_FALSE(html.contains(QLatin1String("$IMAGE")));
    EXPECT_TRUE(html.startsWith(QLatin1String("<img style=\"vertical-align: middle\" src=\"data:image/png;base64,")));
    EXPECT_TRUE(html.endsWith(QLatin1String("\"/>")));
    const QRegularExpression data(QStringLiteral("base64,([^\"]+)\""));
    const auto m = data.match(html);
    ASSERT_TRUE(m.hasMatch());
    QImage decoded;
    // Decoding the embedded data proves it is a complete PNG, and its pixel size must equal the
    // size reported through the out parameter.
    ASSERT_TRUE(decoded.loadFromData(QByteArray::fromBase64(m.captured(1).toLatin1()), "PNG"));
    EXPECT_EQ(decoded.size(), size);
    EXPECT_EQ(size.height(), 29);

    // A word that draws nothing gives no element: one without data shows as a broken image.
    const QString empty = r.wordToHtmlImage(QString(), 10, black, QStringLiteral("top"), &size);
    EXPECT_TRUE(empty.isEmpty());
    // size still held the previous word's dimensions, so this shows that the empty case overwrites
    // it.
    EXPECT_EQ(size, QSize(0, 0));
}

TEST(HtmlText, LinesAndWrapping)
{
    ZomelProcessor& r = sharedRenderer();
    const QString text = QString::fromUtf8("قال حدثنا عن\n   \nعن قال");
    const QColor colour(Qt::black);
    auto images = [](const QString& s) { return s.count(QLatin1String("<img ")); };

    // Width 0 turns wrapping off and makes one picture per line. The middle line holds only spaces
    // and yields no entry, leaving two.
    const QStringList perLine = renderTextHtml(&r, text, 10, colour, 0);
    ASSERT_EQ(perLine.size(), 2);
    EXPECT_EQ(images(perLine[0]), 1);
    EXPECT_EQ(images(perLine[1]), 1);

    // No word fits in a width of 1, so each gets its own entry: three from the first line and two
    // from the last.
    const QStringList perWord = renderTextHtml(&r, text, 10, colour, 1);
    ASSERT_EQ(perWord.size(), 5);
    for (const QString& s : perWord)
        EXPECT_EQ(images(s), 1);
    // "قال" and "عن" occur twice: made once each under this call's key.
    EXPECT_EQ(htmlWordCacheImageCount(QStringLiteral("%1,10,%2,1").arg(text, colour.name())), 3);
    // Entries 0 and 4 are the same word, from the start and the end of the text, and must give
    // identical markup.
    EXPECT_EQ(perWord[0], perWord[4]);

    const QStringList wide = renderTextHtml(&r, text, 10, colour, 100000);
    ASSERT_EQ(wide.size(), 2);
    EXPECT_EQ(images(wide[0]), 3);
    EXPECT_EQ(images(wide[1]), 2);
    // A line's markup is its words' markup joined with nothing between.
    EXPECT_EQ(wide[0], perWord[0] + perWord[1] + perWord[2]);

    // A width that holds two of the words wraps the first line after them.
    QSize a, b;
    r.wordToHtmlImage(r.toGlyphNames(QString::fromUtf8("قال")), 10, CmykColor::fromQColor(colour), "middle", &a);
    r.wordToHtmlImage(r.toGlyphNames(QString::fromUtf8("حدثنا")), 10, CmykColor::fromQColor(colour), "middle", &b);
    // The limit is exactly the first two words' widths, so a line that just fills it must not
    // wrap. The third word moves to its own entry, and the last line's two words still fit.
    const QStringList wrapped = renderTextHtml(&r, text, 10, colour, a.width() + b.width());
    ASSERT_EQ(wrapped.size(), 3);
    EXPECT_EQ(images(wrapped[0]), 2);
    EXPECT_EQ(images(wrapped[1]), 1);
    EXPECT_EQ(images(wrapped[2]), 2);

    EXPECT_TRUE(renderTextHtml(&r, QStringLiteral(" \n\n  "), 10, colour, 1).isEmpty());
}

// The loading job and the GUI thread share the renderer: concurrent calls agree
// with single-threaded results and leave the caches consistent.
TEST(WordDrawing, ConcurrentCallsAgree)
{
    ZomelProcessor& r = sharedRenderer();
    const QStringList texts = {QString::fromUtf8("حدثنا عبد الله بن يوسف قال أخبرنا مالك"),
                               QString::fromUtf8("عن أبى هريرة رضى الله عنه (١٢)"),
                               QString::fromUtf8("@س2أ255@(الله لا إله إلا هو*الحى القيوم)")};
    // Filled before any thread starts, to serve as the single-threaded reference.
    QList<QStringList> expected;
    QList<int> widths;
    for (const QString& t : texts) {
        expected << r.toGlyphWords(t);
        widths << r.drawText(nullptr, t, 13, 0, 0, black);
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    // n is captured by copy because the loop changes it while the thread runs. The rest is
    // captured by reference and stays alive until the joins below.
    for (int n = 0; n < 4; ++n)
        threads.emplace_back([&, n] {
            // Every third round draws at 13 + n, so thread 3 switches between 16 and 13. With
            // sizes varying, the loop checks only for a positive width; exact widths are checked
            // after the joins.
            for (int round = 0; round < 30; ++round)
                for (int i = 0; i < texts.size(); ++i) {
                    if (r.toGlyphWords(texts[i]) != expected[i])
                        ++mismatches;
                    // Sizes per thread keep some calls missing the shape cache.
                    if (r.drawText(nullptr, texts[i], 13 + (round % 3 == 0 ? n : 0), 0, 0, black) <= 0)
                        ++mismatches;
                }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(r.drawText(nullptr, texts[i], 13, 0, 0, black), widths[i]);
}

namespace {

// The inked pixels' bounding box, or a null rectangle.
QRect inkBox(const QImage& image)
{
    // A null rectangle united with a pixel gives that pixel, so the first hit needs no special
    // case. The threshold of 100 leaves out faint antialiased edges.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The share of a's inked pixels that have ink of b within one pixel.
double inkNear(const QImage& a, const QImage& b)
{
    int inked = 0, near = 0;
    // Skips the outermost pixels so that the one-pixel search around each point stays inside b,
    // which must be at least as large as a.
    for (int y = 1; y + 1 < a.height(); ++y)
        for (int x = 1; x + 1 < a.width(); ++x) {
            if (qAlpha(a.pixel(x, y)) <= 100)
                continue;
            ++inked;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = qAlpha(b.pixel(x + dx, y + dy)) > 100;
            near += found;
        }
    // The measure is one-sided: 195 of 200 pixels matched gives 0.975, whatever extra ink b has. A
    // blank a gives 0 and so fails the caller's limit.
    return inked ? double(near) / inked : 0;
}

} // namespace

// The ornament tags draw the set-201 glyph their number names, stretched as
// each family says: the tag's picture is that glyph's outline fitted to the
// picture's box, and the boxes of one glyph under the three families keep the
// families' proportions (1.6923 by 1.5, 1.6923 square, 1.5 square).
TEST(WordDrawing, OrnamentTagsDrawTheirSet201Glyphs)
{
    ensureGuiApp();
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    const Ref<GlyphSet> set = r.glyphSets->glyphSet(201);
    ASSERT_FALSE(set.isNull());
    struct Case {
        const char* tag;
        int glyph;
    } const cases[] = {
        {"<sa201_001>", 1},   {"<sa201b_001>", 1},  {"<sa201g_001>", 1}, {"<sa201_005>", 5},
        {"<sa201g_010>", 10}, {"<sa201b_030>", 30}, {"<dc201_003>", 3},
    };
    QHash<QString, QSizeF> boxes;
    const int w = 640, h = 400;
    // One row per tag, with the drawn picture on the left and the expected one on the right.
    QImage sheet(2 * w, h * int(std::size(cases)), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter sheetPainter(&sheet);
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        QImage drawn = canvas(w, h);
        {
            QPainter p(&drawn);
            EXPECT_GT(r.drawWord(&p, QString::fromLatin1(c.tag), 60, w - 40, 40, black), 0);
        }
        const QRect box = inkBox(drawn);
        ASSERT_FALSE(box.isNull());
        // Ink touching an edge could have been cut off, which would spoil both the fit and the
        // proportions below.
        EXPECT_GT(box.left(), 0);
        EXPECT_LT(box.right(), drawn.width() - 1);
        EXPECT_LT(box.bottom(), drawn.height() - 1);
        boxes.insert(QString::fromLatin1(c.tag), box.size());

        QPainterPath outline;
        set->appendGlyph(outline, c.glyph, 0, 0, 100, 100);
        ASSERT_FALSE(outline.isEmpty());
        const QRectF b = outline.boundingRect();
        QImage expected = canvas(w, h);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            // Transforms apply to the path last call first: its corner moves to the origin, it is
            // scaled, then it lands on the drawn box. The axes scale separately to follow the
            // family's stretch; an 80-unit outline over a 200-pixel box is scaled by 201 / 80.
            p.translate(box.left(), box.top());
            p.scale((box.width() + 1) / b.width(), (box.height() + 1) / b.height());
            p.translate(-b.topLeft());
            p.fillPath(outline, Qt::black);
        }
        // Every stroke of the outline is drawn; the decorated frame also lays
        // its outer ring (set 205) over the glyph.
        EXPECT_GT(inkNear(expected, drawn), 0.97);
        // The reverse check catches ink that the outline lacks. The frame's extra ring is just
        // that, so the dc tag skips it.
        if (!QByteArray(c.tag).startsWith("<dc")) {
            EXPECT_GT(inkNear(drawn, expected), 0.97);
        }
        sheetPainter.drawImage(0, row * h, drawn);
        sheetPainter.drawImage(w, row * h, expected);
        ++row;
    }
    sheetPainter.end();
    const QString screens = qEnvironmentVariable("ZVN_BINARY_DIR", QStringLiteral(".")) + QStringLiteral("/screens");
    QDir().mkpath(screens);
    sheet.save(screens + QStringLiteral("/ornament-tags-201.png"));

    // All three tags draw glyph 1, so its own shape cancels out of the ratios and only the stretch
    // remains: 1.6923 / 1.5 is about 1.128.
    const QSizeF plain = boxes.value("<sa201_001>"), square = boxes.value("<sa201b_001>"),
                 small = boxes.value("<sa201g_001>");
    EXPECT_NEAR(plain.width() / square.width(), 1.0, 0.03);
    EXPECT_NEAR(plain.height() / small.height(), 1.0, 0.03);
    EXPECT_NEAR(square.width() / small.width(), 1.6923 / 1.5, 0.03);
    EXPECT_NEAR(square.height() / small.height(), 1.6923 / 1.5, 0.03);
}
