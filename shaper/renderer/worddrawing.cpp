#include "shaper/renderer/zomelprocessor.h"

#include "shaper/engine/shaperengine.h"
#include "shaper/glyphs/glyphcommands.h"

#include <QBuffer>
#include <QMutexLocker>
#include <QPainter>
#include <QSize>

#include <cmath>

using RXZomelShaper::CmykColor;

Array<float> ZomelProcessor::shapeWord(const QString& glyphWord, float pointSize, const CmykColor& colour,
                                       float* width)
{
    if (engine.isNull()) {
        if (width)
            *width = 0;
        return Array<float>(0);
    }
    int w = 0;
    Array<float> commands = engine->shape(&environment, glyphWord, int(pointSize * 10.0f), &w, colour);
    if (width)
        *width = float(w / 10000.0);
    return commands;
}

int ZomelProcessor::drawWord(QPainter* painter, const QString& glyphWord, int pointSize, float x, float y,
                             const CmykColor& colour)
{
    const int s = scaledSize(pointSize);
    ShapedWordKey key;
    key.word = glyphWord;
    key.colour = colour;
    key.size = s;
    ShapedWord entry;
    bool cached = false;
    {
        QMutexLocker lock(&cacheMutex);
        auto it = shapedWordCache.constFind(key);
        if (it != shapedWordCache.constEnd()) {
            entry = it.value();
            cached = true;
        }
    }
    if (!cached) {
        float shapedWidth = 0;
        entry.commands = shapeWord(glyphWord, float(s), colour, &shapedWidth);
        entry.width = int(shapedWidth * 10000.0f);
        QMutexLocker lock(&cacheMutex);
        ++shapeCalls;
        shapedWordCache.insert(key, entry);
    }
    const float w = float(entry.width / 10000.0);
    if (painter)
        renderGlyphCommands(painter, entry.commands, glyphSets, x - 0.07f * w, y + float(s));
    return int(1.14f * w);
}

int ZomelProcessor::drawWords(QPainter* painter, const QStringList& glyphWords, int pointSize, float x, float y,
                              const CmykColor& colour)
{
    int total = 0;
    for (const QString& word : glyphWords) {
        const int width = drawWord(painter, word, pointSize, x, y, colour);
        total += width;
        x -= width;
    }
    return total;
}

int ZomelProcessor::drawText(QPainter* painter, const QString& text, int pointSize, float x, float y,
                             const CmykColor& colour)
{
    return drawWords(painter, toGlyphWords(text), pointSize, x, y, colour);
}

QImage ZomelProcessor::paintWord(const QString& glyphWord, int pointSize, const CmykColor& colour,
                                 Array<float>& commands)
{
    const int s = scaledSize(pointSize);
    int W = 0;
    if (engine.isNull())
        commands = Array<float>(0);
    else
        commands = engine->shape(&environment, glyphWord, 10 * s, &W, colour);
    const float w = float(W / 10000.0);
    int width = int(w * 1.14f);
    int height = int(float(s) * 1.98f);
    float ox = w * 1.07f, oy = float(s) * 1.35f;
    // The image grows to the word's ink, so no mark that reaches past the box
    // is cut off; a word that draws nothing gives no image.
    const QRectF ink = glyphCommandInkBounds(commands, glyphSets, ox, oy);
    if (ink.isEmpty())
        return QImage();
    const int left = qMin(0, int(std::floor(ink.left())));
    const int top = qMin(0, int(std::floor(ink.top())));
    width = qMax(width, int(std::ceil(ink.right()))) - left;
    height = qMax(height, int(std::ceil(ink.bottom()))) - top;
    ox -= float(left);
    oy -= float(top);
    if (width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    renderGlyphCommands(&painter, commands, glyphSets, ox, oy);
    painter.end();
    return image;
}

QImage ZomelProcessor::renderWordImage(const QString& glyphWord, int pointSize, const CmykColor& colour,
                                       Array<float>& commands)
{
    return paintWord(glyphWord, pointSize, colour, commands);
}

QPixmap ZomelProcessor::renderWordPixmap(const QString& glyphWord, int pointSize, const CmykColor& colour,
                                         Array<float>& commands)
{
    const QImage image = paintWord(glyphWord, pointSize, colour, commands);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QString ZomelProcessor::wordToHtmlImage(const QString& glyphWord, int pointSize, const CmykColor& colour,
                                        const QString& valign, QSize* size)
{
    Array<float> commands;
    // Drawn as an image so that HTML can be made off the GUI thread too.
    const QImage image = paintWord(glyphWord, pointSize, colour, commands);
    if (size)
        *size = image.isNull() ? QSize(0, 0) : image.size();
    // An image without data shows as a broken image: a word that draws nothing
    // has no element at all.
    if (image.isNull())
        return QString();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (!image.save(&buffer, "PNG") || buffer.data().isEmpty())
        return QString();
    QString html = QStringLiteral("<img style=\"vertical-align: $IMAGE_VALIGN\" src=\"data:image/png;base64,$IMAGE_DATA\"/>");
    html.replace(QLatin1String("$IMAGE_DATA"), QString::fromLatin1(buffer.data().toBase64()));
    html.replace(QLatin1String("$IMAGE_VALIGN"), valign);
    return html;
}
