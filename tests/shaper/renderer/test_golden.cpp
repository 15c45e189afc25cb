// Golden shaping cases from text files, and the whole sample corpus and a long
// Quranic text: every mark on its word, no character lost unseen.
#include "rendererfixture.h"

#include "shaper/renderer/wordinspection.h"

#include <QFile>
#include <QPainter>
#include <QTextStream>

#include <cmath>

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

// The text's glyph words with the names and positions of what they draw.
QString shapedPositions(ZomelProcessor& r, const QString& text, int pointSize)
{
    QStringList words;
    for (const QString& word : r.toGlyphWords(text))
        words << QLatin1Char('[') + inspectWord(r, word, pointSize).positions(r, ZomelProcessor::scaledSize(pointSize))
                     + QLatin1Char(']');
    return words.join(QLatin1Char(' '));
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
    QImage canvas(int(w * 1.14f) + 8 * s, 8 * s, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    renderGlyphCommands(&painter, commands, r.glyphSets, w * 1.07f + float(4 * s), float(s) * 1.35f + float(4 * s));
    painter.end();
    return qMakePair(alphaSum(image), alphaSum(canvas));
}

} // namespace

TEST(GoldenShaping, CasesFromTheFile)
{
    ZomelProcessor& r = sharedRenderer();
    ASSERT_FALSE(r.failed);
    const QString path = shapingFile("golden.txt");
    QStringList lines = readLines(path);
    ASSERT_FALSE(lines.isEmpty()) << path.toStdString();
    const bool update = qEnvironmentVariableIsSet("ZVN_GOLDEN_UPDATE");
    int cases = 0;
    for (QString& line : lines) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char(';'));
        ASSERT_GE(f.size(), 2) << line.toStdString();
        const int size = f[1].toInt();
        const int errors = r.conversionErrors();
        const QString got = shapedPositions(r, f[0], size);
        ++cases;
        EXPECT_EQ(r.conversionErrors(), errors) << f[0].toStdString() << ": characters not drawn";
        for (const QString& word : r.toGlyphWords(f[0])) {
            const WordInspection w = inspectWord(r, word, size);
            EXPECT_EQ(w.outside, 0) << f[0].toStdString() << ": " << word.toStdString();
            EXPECT_EQ(w.marksPlaced, w.marksWanted) << f[0].toStdString() << ": " << word.toStdString();
        }
        if (update) {
            line = f[0] + QLatin1Char(';') + f[1] + QLatin1Char(';') + got;
            continue;
        }
        ASSERT_GE(f.size(), 3) << line.toStdString();
        EXPECT_EQ(got, f.mid(2).join(QLatin1Char(';'))) << f[0].toStdString();
    }
    EXPECT_GT(cases, 30);
    if (update) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
        out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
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
