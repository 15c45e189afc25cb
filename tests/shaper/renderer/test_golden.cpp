// Golden shaping cases and a fully vocalised text checked against the font's own
// shaping (HarfBuzz over Amiri), and the whole sample corpus and a long Quranic
// text: every mark on its word, no character lost unseen.
#include "rendererfixture.h"

#include "shaper/layout/hadithlayout.h"
#include "shaper/renderer/wordinspection.h"
#include "storage/cache/textdata.h"
#include "tools/shaperdata/shapecompare.h"

#include <QFile>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <iostream>

#include <gtest/gtest.h>

namespace {

QString shapingFile(const char* name)
{
    return QStringLiteral(ZVN_SHAPING_DIR "/") + QLatin1String(name);
}

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringList();
    QTextStream in(&file);
    in.setCodec("UTF-8");
    QStringList lines;
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

// The inked pixels of the word's image, and of the same stream drawn on a canvas
// with room to spare at the same sub-pixel origin: equal when nothing is cut off.
QPair<double, double> inkInImageAndCanvas(ZomelProcessor& r, const QString& word, int pointSize)
{
    Array<float> commands;
    const QImage image = r.renderWordImage(word, pointSize, RXZomelShaper::CmykColor(), commands);
    auto alphaSum = [](const QImage& i) {
        double sum = 0;
        for (int y = 0; y < i.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(i.constScanLine(y));
            for (int x = 0; x < i.width(); ++x)
                sum += qAlpha(line[x]);
        }
        return sum;
    };
    const int s = ZomelProcessor::scaledSize(pointSize);
    float w = 0;
    r.shapeWord(word, float(s), RXZomelShaper::CmykColor(), &w);
    // The stream's origin as far into the canvas as into the image, to the pixel's fraction.
    const float origin = -ZomelProcessor::wordBoxLeft(w, float(s));
    QImage canvas(int(origin + ZomelProcessor::wordBoxRight(w, float(s))) + 8 * s, 8 * s,
                  QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    renderGlyphCommands(&painter, commands, r.glyphSets, origin + float(4 * s), float(s) * 1.35f + float(4 * s));
    painter.end();
    return qMakePair(alphaSum(image), alphaSum(canvas));
}

// The words of a line against the font, with what is wrong in a form to read.
struct LineCheck {
    int words = 0, marks = 0, notDrawn = 0, brokenJoins = 0, misplaced = 0, misplacedOnPlainForms = 0;
    QStringList faults;     // not drawn, joins broken, marks misplaced on plain forms
    QStringList contextual; // marks misplaced on a contextual form of the font's
};

LineCheck checkLine(ZomelProcessor& r, const shaperdata::FontSource& font, const QString& line)
{
    LineCheck c;
    for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const shaperdata::WordComparison w = shaperdata::compareWord(r, font, word, 24);
        ++c.words;
        c.marks += w.marks.size();
        c.notDrawn += w.notDrawn.size();
        c.brokenJoins += w.brokenJoins.size();
        c.misplaced += w.misplaced;
        c.misplacedOnPlainForms += w.misplacedOnPlainForms;
        for (const QString& note : w.notes)
            (note.contains(QLatin1String("contextual form")) ? c.contextual : c.faults) << note;
    }
    return c;
}

const shaperdata::FontSource& amiri()
{
    static shaperdata::FontSource font;
    static bool opened = font.open(QStringLiteral(ZVN_AMIRI_FONT_PATH), nullptr);
    EXPECT_TRUE(opened) << ZVN_AMIRI_FONT_PATH;
    return font;
}

} // namespace

// Every case of the file: nothing lost, no join broken, every mark where the
// font puts it on its letter.
TEST(GoldenShaping, CasesAgainstTheFont)
{
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    const QStringList lines = readLines(shapingFile("golden.txt"));
    ASSERT_FALSE(lines.isEmpty());
    int words = 0, marks = 0;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        SCOPED_TRACE(line.toStdString());
        // A line opened by "= " holds every mark to the font's place, on the
        // font's contextual forms too.
        const bool everyForm = line.startsWith(QLatin1String("= "));
        const LineCheck c = checkLine(r, amiri(), everyForm ? line.mid(2) : line);
        words += c.words;
        marks += c.marks;
        EXPECT_EQ(c.notDrawn, 0);
        EXPECT_EQ(c.brokenJoins, 0);
        EXPECT_EQ(c.misplacedOnPlainForms, 0);
        EXPECT_TRUE(c.faults.isEmpty()) << c.faults.join(QLatin1Char('\n')).toStdString();
        if (everyForm)
            EXPECT_EQ(c.misplaced, 0) << c.contextual.join(QLatin1Char('\n')).toStdString();
        else if (!c.contextual.isEmpty())
            std::cout << c.contextual.join(QLatin1Char('\n')).toStdString() << std::endl;
    }
    EXPECT_GT(words, 40);
    EXPECT_GT(marks, 120);
}

// The fully vocalised test text: nothing lost and no join broken; at most one
// mark in a thousand off the font's place on a letter the shaper draws as the
// font does.
TEST(GoldenShaping, VocalisedTextAgainstTheFont)
{
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    LineCheck all;
    int lines = 0;
    for (const QString& line : readLines(shapingFile("vocalised.txt"))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        ++lines;
        const LineCheck c = checkLine(r, amiri(), line);
        all.words += c.words;
        all.marks += c.marks;
        all.notDrawn += c.notDrawn;
        all.brokenJoins += c.brokenJoins;
        all.misplaced += c.misplaced;
        all.misplacedOnPlainForms += c.misplacedOnPlainForms;
        all.faults += c.faults;
    }
    EXPECT_GT(lines, 300);
    EXPECT_GT(all.marks, 8000);
    EXPECT_EQ(all.notDrawn, 0);
    EXPECT_EQ(all.brokenJoins, 0);
    EXPECT_LE(all.misplacedOnPlainForms * 1000, all.marks) << all.faults.join(QLatin1Char('\n')).toStdString();
    std::cout << lines << " lines, " << all.marks << " marks, " << all.misplaced << " misplaced, "
              << all.misplacedOnPlainForms << " of them on plain forms" << std::endl;
}

// The ornaments draw, in the reading pane's words (the conversion of one word)
// as in marked-up text.
TEST(GoldenShaping, OrnamentsAreDrawn)
{
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    for (const QChar c : {QChar(0x06DE), QChar(0x06E9)}) {
        SCOPED_TRACE(QString::number(c.unicode(), 16).toStdString());
        const QString alone = r.toGlyphNames(QString(c));
        EXPECT_FALSE(inspectWord(r, alone, 24).ink.isEmpty()) << alone.toStdString();
        const QStringList words = r.toGlyphWords(QStringLiteral("قال ") + c + QStringLiteral(" قال"));
        ASSERT_EQ(words.size(), 3);
        EXPECT_FALSE(inspectWord(r, words[1], 24).ink.isEmpty()) << words[1].toStdString();
    }
}

// Every word of the sample hadith texts and of the Quranic text: nothing lost
// without a count, no mark cut off its word's image nor outside its word box.
TEST(GoldenShaping, WholeTextsKeepEveryMarkOnItsWord)
{
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    for (const char* name : {"sample-hadith.txt", "quran-uthmani.txt"}) {
        SCOPED_TRACE(name);
        int words = 0;
        QStringList faults;
        for (const QString& line : readLines(shapingFile(name))) {
            if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const int errors = r.conversionErrors();
            for (const QString& word : r.toGlyphWords(line)) {
                ++words;
                const WordInspection w = inspectWord(r, word, 16);
                if (w.marksPlaced != w.marksWanted)
                    faults << word + QStringLiteral(": marks not placed");
                if (w.outside > 0)
                    faults << word + QStringLiteral(": a mark outside the word box");
                const QPair<double, double> ink = inkInImageAndCanvas(r, word, 16);
                if (std::fabs(ink.first - ink.second) > 1e-3 * ink.second + 1)
                    faults << word + QStringLiteral(": ink cut off the image");
            }
            if (r.conversionErrors() != errors)
                faults << line + QStringLiteral(": characters not drawn");
        }
        EXPECT_GT(words, 300);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

// The name of God bare carries the font's own shadda and alef in its glyph; under
// a shadda of the text the font draws the bodies without them and the text's
// marks apart. Either way the word reaches as high as the font's, within the
// marks' tolerance: a shadda drawn twice stands higher, one left out lower.
TEST(GoldenShaping, TheNameOfGodBareAndUnderAShaddaReachesTheFontsHeight)
{
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    const shaperdata::FontSource& font = amiri();
    const int pointSize = 24;
    const double em = ZomelProcessor::scaledSize(pointSize);
    for (const char* word : {"الله", "بالله", "اللهُ", "اللَّهِ", "لِلَّهِ", "وَاللَّهُ", "ٱللَّهِ"}) {
        const QString text = QString::fromUtf8(word);
        SCOPED_TRACE(word);
        double fontTop = 0;
        for (const shaperdata::PlacedGlyph& g : font.shape(text)) {
            const QRectF b = font.outline(g.glyph).bounds();
            if (!b.isEmpty())
                fontTop = std::min(fontTop, (b.top() - g.position.y()) / font.unitsPerEm());
        }
        const QStringList glyphWords = r.toGlyphWords(text);
        ASSERT_EQ(glyphWords.size(), 1);
        const WordInspection w = inspectWord(r, glyphWords.first(), pointSize);
        double ourTop = 0;
        for (const GlyphInk& g : w.ink)
            ourTop = std::min(ourTop, (g.ink.top() - w.origin.y()) / em);
        EXPECT_LT(fontTop, -0.9); // the shadda or the alef over the lams
        EXPECT_NEAR(ourTop, fontTop, shaperdata::markTolerance) << glyphWords.first().toStdString();
    }
}

namespace {

// The ink gap (em) between a word and the sign written against it, as the
// font sets them: the sign is the glyph of the text's last character.
double fontSignGap(const QString& text)
{
    const shaperdata::FontSource& font = amiri();
    const unsigned sign = unsigned(text.left(text.size() - 1).toUtf8().size());
    QRectF word, mark;
    for (const shaperdata::PlacedGlyph& g : font.shape(text)) {
        const QRectF b = font.outline(g.glyph).bounds().translated(g.position.x(), -g.position.y());
        if (!b.isEmpty())
            (g.cluster == sign ? mark : word) |= b;
    }
    return mark.isEmpty() || word.isEmpty() ? -1 : (word.left() - mark.right()) / font.unitsPerEm();
}

// The same gap in our drawing (commands shaped at `size`) whose last record is the sign.
double ourSignGap(ZomelProcessor& r, const Array<float>& commands, float size)
{
    const QVector<GlyphInk> inks = glyphCommandInk(commands, r.glyphSets, 0, 0);
    if (inks.size() < 2)
        return -1;
    QRectF word;
    for (int i = 0; i + 1 < inks.size(); ++i)
        word |= inks.at(i).ink;
    return (word.left() - inks.last().ink.right()) / size;
}

} // namespace

// A comma or question mark written against its word is drawn with the word, at
// the font's spacing, in running text and in the hadith layout; one with a blank
// before it stays a word of its own.
TEST(GoldenShaping, ASignAgainstItsWordKeepsTheFontsSpacing)
{
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    const float size = 100;
    const QString next = QString::fromUtf8("وَإِنَّمَا");
    for (const char* w : {"بِالنِّيَّاتِ،", "نَوَى،", "يَنْكِحُهَا،", "أَحَدٌ؟"}) {
        const QString word = QString::fromUtf8(w);
        SCOPED_TRACE(w);
        const double font = fontSignGap(word);
        ASSERT_GT(font, -0.2);

        const QStringList words = r.toGlyphWords(word + QLatin1Char(' ') + next);
        ASSERT_EQ(words.size(), 2) << words.join(QLatin1Char('|')).toStdString();
        float width = 0;
        EXPECT_NEAR(ourSignGap(r, r.shapeWord(words.first(), size, RXZomelShaper::CmykColor(), &width), size), font,
                    0.08);

        // The data cache's form: the sign a sub-token of its word.
        const QString subtokens = QStringLiteral("32:%1,32:1;32:%2").arg(word.size() - 1).arg(next.size());
        TextData text(1, QString(), QStringLiteral("<w>%1</w><w>%2</w>").arg(word, next), QString(), QString(),
                      subtokens);
        QList<Tile> tiles;
        QList<TextRun> runs;
        QList<int> starts;
        layoutHadithText(false, &tiles, &runs, &starts, &text, &r, size, false);
        ASSERT_EQ(tiles.size(), 2);
        EXPECT_EQ(tiles.first().text, word);
        EXPECT_NEAR(ourSignGap(r, tiles.first().commands, float(tiles.first().size)), font, 0.08);
    }
    const QStringList apart = r.toGlyphWords(QString::fromUtf8("نَوَى ، فَمَنْ"));
    EXPECT_EQ(apart.size(), 3) << apart.join(QLatin1Char('|')).toStdString();
}
