/*
 * Shapes glyph words and puts them on a painter, into an image or into an HTML img element, with
 * text running from right to left. On the painter path drawText goes through drawWords to
 * drawWord, which shapes a word once, keeps it in shapedWordCache and has paintShapedWord draw it.
 * The image path has two branches: paintWord shapes a single word afresh, while paintWords sets
 * several side by side from boxes that shapeWordBox keeps in boxedWordCache. Both caches are
 * reached under cacheMutex, which is released while words are shaped or pictures rendered.
 */
#include "shaper/renderer/zomelprocessor.h"

#include "shaper/engine/shaperengine.h"
#include "shaper/glyphs/glyphcommands.h"

#include <QBuffer>
#include <QMutexLocker>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <QSize>

#include <cmath>

using RXZomelShaper::CmykColor;

// The engine takes the size as a whole number of tenths, so 12.34 becomes 123, and reports the
// width in ten-thousandths: 123456 comes back as 12.3456. Without an engine the result is an empty
// stream of width 0, which callers then treat as a word without ink.
Array<float> ZomelProcessor::shapeWord(const QString& glyphWord, float pointSize, const CmykColor& colour, float* width)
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

// The entry is the caller's own copy, so its pictures can be searched without the lock. The key is
// passed along because a new picture has to be added to the cached entry, not to this copy. The
// caller must not hold cacheMutex, which is taken here.
void ZomelProcessor::paintShapedWord(QPainter* painter, const ShapedWordKey& key, const ShapedWord& entry, float x,
                                     float y)
{
    // Filling a word's outlines is most of a table's repaint; on a raster
    // device under a plain translation its coverage is kept, per sub-pixel
    // offset, and drawn by whole pixels, which gives the same pixels.
    const QTransform& t = painter->deviceTransform();
    // This local is Qt's paint engine and hides the shaping engine member of the same name.
    QPaintEngine* engine = painter->paintEngine();
    // A scaled or rotated painter, another composition mode or a non-raster device would not get
    // the same result from a stored picture, so there the outlines are filled directly.
    if (!engine || engine->type() != QPaintEngine::Raster || t.type() > QTransform::TxTranslate
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
        renderGlyphCommands(painter, entry.commands, glyphSets, x, y);
        return;
    }
    const double dx = double(x) + t.dx(), dy = double(y) + t.dy();
    // Floor, not truncation, keeps the fraction from 0 up to 1 left of the origin too: -3.25
    // splits into -4 and 0.75. Truncating would give -3 and -0.25, a second offset for the same
    // coverage.
    const double ix = std::floor(dx), iy = std::floor(dy);
    const float fx = float(dx - ix), fy = float(dy - iy);
    // Render hints such as antialiasing change the pixels, so a picture is reused only under the
    // hints it was made with.
    const int hints = int(painter->renderHints());
    WordPicture picture;
    bool found = false;
    for (const WordPicture& p : entry.pictures) {
        if (p.fx == fx && p.fy == fy && p.hints == hints) {
            picture = p;
            found = true;
            break;
        }
    }
    if (!found) {
        const QRectF ink = glyphCommandInkBounds(entry.commands, glyphSets, fx, fy);
        if (ink.isEmpty())
            return;
        // The two spare pixels on each side leave room for antialiased edges. The box is relative
        // to the word's whole-pixel origin, so topLeft is usually negative or small and is added
        // back when the picture is drawn.
        const QRect box = ink.toAlignedRect().adjusted(-2, -2, 2, 2);
        picture.fx = fx;
        picture.fy = fy;
        picture.hints = hints;
        picture.topLeft = box.topLeft();
        picture.image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
        picture.image.fill(Qt::transparent);
        {
            QPainter p(&picture.image);
            p.setRenderHints(painter->renderHints());
            // Moves the origin into the picture: with a box starting at -12 and an fx of 0.25, the
            // word is drawn from 12.25.
            renderGlyphCommands(&p, entry.commands, glyphSets, fx - float(box.left()), fy - float(box.top()));
        }
        QMutexLocker lock(&cacheMutex);
        auto it = shapedWordCache.find(key);
        // The entry is looked up again because the cache was unlocked while the picture was
        // rendered. A word keeps at most eight pictures; one for a further offset is still drawn
        // below but not stored.
        if (it != shapedWordCache.end() && it->pictures.size() < 8)
            it->pictures.append(picture);
    }
    // Back through the translation, which holds any redirection of a grab.
    painter->drawImage(QPointF(ix + picture.topLeft.x() - t.dx(), iy + picture.topLeft.y() - t.dy()), picture.image);
}

// Takes x as the right edge of the word's box and y as its top, and returns the box width rounded
// up: edges at 13.2 and -1.1 give 15. With a null painter the word is only measured, and is cached
// all the same.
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
        wordBox(entry.commands, float(entry.width / 10000.0), float(s), &entry.boxRight, &entry.boxLeft);
        // The lock ends with this block, before paintShapedWord takes the same mutex.
        QMutexLocker lock(&cacheMutex);
        ++shapeCalls;
        shapedWordCache.insert(key, entry);
    }
    // The baseline lies as deep in the box as in a word's picture, so the
    // marks above the letters stay inside a box of wordBoxHeight.
    if (painter)
        paintShapedWord(painter, key, entry, x - entry.boxRight, y + wordBoxAscent(float(s)));
    return int(std::ceil(entry.boxRight - entry.boxLeft));
}

int ZomelProcessor::wordBoxHeight(int pointSize)
{
    const float s = float(scaledSize(pointSize));
    return int(std::ceil(wordBoxAscent(s) + wordBoxDescent(s)));
}

// Returns the commands moved so that the right edge of the box lies at x = 0, with boxWidth as the
// distance to the next word. For edges at 13.2 and -1.1 the stream moves by -13.2 and the box is
// 14.3 wide. A word without ink is left unmoved and reports its plain advance.
Array<float> ZomelProcessor::shapeWordBox(const QString& glyphWord, float size, const CmykColor& colour,
                                          float* boxWidth)
{
    // A printed text repeats its words: each is shaped and measured once.
    ShapedWordKey key;
    key.word = glyphWord;
    key.colour = colour;
    // Thousandths of the size keep fractional sizes apart, 24.5 becoming 24500. The key in
    // drawWord holds the unmultiplied scaled size, so the two caches' keys are not
    // interchangeable.
    key.size = int(std::lround(double(size) * 1000.0));
    {
        QMutexLocker lock(&cacheMutex);
        auto it = boxedWordCache.constFind(key);
        if (it != boxedWordCache.constEnd()) {
            if (boxWidth)
                *boxWidth = it->boxWidth;
            return it->commands;
        }
    }
    float w = 0;
    BoxedWord entry;
    entry.commands = shapeWord(glyphWord, size, colour, &w);
    // The same box as a word's picture.
    float right = 0, left = 0;
    wordBox(entry.commands, w, size, &right, &left);
    const bool drawn = !glyphCommandInkBounds(entry.commands, glyphSets, 0, 0).isEmpty();
    if (drawn)
        entry.commands = moveGlyphCommands(entry.commands, -right, 0);
    entry.boxWidth = drawn ? right - left : w;
    if (boxWidth)
        *boxWidth = entry.boxWidth;
    QMutexLocker lock(&cacheMutex);
    boxedWordCache.insert(key, entry);
    return entry.commands;
}

// Starts from the nominal box for the advance and only ever widens it. If the nominal right edge
// is 13 and the ink ends at 14 with a side space of 0.5, the edge becomes 14.5. Without ink the
// nominal box stands.
void ZomelProcessor::wordBox(const Array<float>& commands, float w, float s, float* right, float* left) const
{
    *right = wordBoxRight(w, s);
    *left = wordBoxLeft(w, s);
    const QRectF ink = glyphCommandInkBounds(commands, glyphSets, 0, 0);
    if (ink.isEmpty())
        return;
    const float side = wordSideSpace(s);
    *right = qMax(*right, float(ink.right()) + side);
    *left = qMin(*left, float(ink.left()) - side);
}

// x is the right edge of the first word and moves left by each width: from 200, widths of 15 and
// 20 put the second word at 185 and return 35. Like drawWord, it measures when the painter is
// null.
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

// Shapes without either cache and hands the stream back through commands, which is filled even
// when the returned image is null.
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
    const float boxRight = wordBoxRight(w, float(s)), boxLeft = wordBoxLeft(w, float(s));
    int width = int(boxRight - boxLeft);
    int height = int(float(s) * 1.98f);
    float ox = -boxLeft, oy = float(s) * 1.35f;
    // The image grows to the word's ink, so no mark that reaches past the box
    // is cut off, and keeps the word gap beside the ink of a short word or of
    // a sign that reaches past its advance; a word that draws nothing gives no image.
    const QRectF ink = glyphCommandInkBounds(commands, glyphSets, ox, oy);
    if (ink.isEmpty())
        return QImage();
    const float side = wordSideSpace(float(s));
    // Ink past the left or top edge gives a negative bound, which enlarges the image and shifts
    // the origin by the same amount. If the ink less its side space starts at -2.3, left is -3, so
    // the image gains three columns and ox grows by 3.
    const int left = qMin(0, int(std::floor(ink.left() - side)));
    const int top = qMin(0, int(std::floor(ink.top())));
    width = qMax(width, int(std::ceil(ink.right() + side))) - left;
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

// Places the words on a baseline at y = 0, running left from x = 0, and sizes the image only once
// their joint ink is known.
QImage ZomelProcessor::paintWords(const QStringList& glyphWords, int pointSize, const CmykColor& colour)
{
    const float s = float(scaledSize(pointSize));
    // Each word in its own box, the boxes abutting right to left as the
    // reading pane sets them, so the words keep the pane's gaps.
    QList<Array<float>> streams;
    QList<float> origins;
    float x = 0;
    QRectF ink;
    for (const QString& word : glyphWords) {
        float box = 0;
        Array<float> commands = shapeWordBox(word, s, colour, &box);
        // A word without ink is skipped before x moves, so it leaves no gap between its
        // neighbours.
        const QRectF wordInk = glyphCommandInkBounds(commands, glyphSets, x, 0);
        if (wordInk.isEmpty())
            continue;
        ink = ink.united(wordInk);
        streams << commands;
        origins << x;
        x -= box;
    }
    if (ink.isEmpty())
        return QImage();
    const float right = 0, left = x;
    // The 1.35 above and 0.63 below the baseline add up to the 1.98 of a single word's image, and
    // taller or deeper ink extends them.
    const float top = qMin(-1.35f * s, float(std::floor(ink.top())));
    const float bottom = qMax(0.63f * s, float(std::ceil(ink.bottom())));
    // Boxes of 14.3 and 10.1 end at -24.4, so the image is 25 wide and the words are drawn from 25
    // and 10.7. The rounding slack falls at the left end.
    const int width = int(std::ceil(right - left));
    const int height = int(std::ceil(bottom - top));
    if (width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < streams.size(); ++i)
        renderGlyphCommands(&painter, streams.at(i), glyphSets, float(width) + origins.at(i), -top);
    painter.end();
    return image;
}

QString ZomelProcessor::wordsToHtmlImage(const QStringList& glyphWords, int pointSize, const CmykColor& colour,
                                         const QString& valign, QSize* size)
{
    return imageToHtml(paintWords(glyphWords, pointSize, colour), valign, size);
}

QImage ZomelProcessor::renderWordImage(const QString& glyphWord, int pointSize, const CmykColor& colour,
                                       Array<float>& commands)
{
    return paintWord(glyphWord, pointSize, colour, commands);
}

// A QPixmap belongs to the GUI thread; renderWordImage gives the same picture as a QImage for use
// elsewhere.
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
    return imageToHtml(paintWord(glyphWord, pointSize, colour, commands), valign, size);
}

// Embeds the picture as base64 PNG data, so the HTML needs no separate file. The size is set
// before the early returns, so a word without ink reports 0 by 0 along with its empty string.
QString ZomelProcessor::imageToHtml(const QImage& image, const QString& valign, QSize* size)
{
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
    QString html =
        QStringLiteral("<img style=\"vertical-align: $IMAGE_VALIGN\" src=\"data:image/png;base64,$IMAGE_DATA\"/>");
    // The data goes in first; base64 has no dollar sign, so the second replacement cannot match
    // inside it.
    html.replace(QLatin1String("$IMAGE_DATA"), QString::fromLatin1(buffer.data().toBase64()));
    html.replace(QLatin1String("$IMAGE_VALIGN"), valign);
    return html;
}
