/*
 * Turns marked-up text into HTML strings of word images, either one image per text line or wrapped
 * by pixel width. The renderer cuts each line into glyph words; when wrapping, each word is looked
 * up in a process-wide cache, drawn and stored if absent, then packed greedily. One mutex guards
 * the cache and is not held while a word is drawn.
 */
#include "shaper/renderer/htmltext.h"

#include "shaper/renderer/zomelprocessor.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSize>

namespace {

// An empty markup means the word draws nothing; that result is cached too, so the word is not
// drawn again.
struct HtmlWord {
    QString markup;
    int width = 0;
};

using WordImages = QHash<QString, HtmlWord>;

QMutex htmlCacheMutex;
// Call with htmlCacheMutex held and stop using the reference before unlocking, since another
// thread's insert may rehash the table.
QHash<QString, WordImages>& htmlWordCache()
{
    static QHash<QString, WordImages> cache;
    return cache;
}

} // namespace

QStringList renderTextHtml(ZomelProcessor* renderer, const QString& text, int pointSize, const QColor& colour,
                           int maxWidth)
{
    QStringList result;
    if (!renderer)
        return result;
    const QString key = QStringLiteral("%1,%2,%3,%4").arg(text).arg(pointSize).arg(colour.name()).arg(maxWidth);
    {
        QMutexLocker lock(&htmlCacheMutex);
        htmlWordCache()[key];
    }
    RXZomelShaper::CmykColor cmyk = RXZomelShaper::CmykColor::fromQColor(colour);
    cmyk.flag = true;
    const QString valign = QStringLiteral("middle");

    const QStringList lines = text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        QStringList words = renderer->toGlyphWords(line);
        words.removeAll(QString());
        if (words.isEmpty())
            continue;
        if (maxWidth < 1) {
            // One image of the line, its words apart as in the reading pane.
            const QString image = renderer->wordsToHtmlImage(words, pointSize, cmyk, valign, nullptr);
            if (!image.isEmpty())
                result << image;
            continue;
        }
        QString lineText;
        int lineWidth = 0;
        for (const QString& word : words) {
            HtmlWord image;
            bool found = false;
            {
                QMutexLocker lock(&htmlCacheMutex);
                const WordImages& images = htmlWordCache()[key];
                auto it = images.constFind(word);
                if (it != images.constEnd()) {
                    image = it.value();
                    found = true;
                }
            }
            if (!found) {
                QSize size;
                image.markup = renderer->wordToHtmlImage(word, pointSize, cmyk, valign, &size);
                image.width = size.width();
                // Two threads may both draw the same missing word; the later insert simply
                // replaces the earlier entry.
                QMutexLocker lock(&htmlCacheMutex);
                htmlWordCache()[key].insert(word, image);
            }
            if (image.markup.isEmpty())
                continue; // draws nothing
            // With maxWidth 100 and widths 60, 30 and 20, the first two fill a line to 90 and the
            // third starts a new one, as 110 exceeds 100. The test for an empty line lets a word
            // wider than maxWidth stand alone without emitting an empty string first.
            if (!lineText.isEmpty() && maxWidth < lineWidth + image.width) {
                result << lineText;
                lineText.clear();
                lineWidth = 0;
            }
            lineText += image.markup;
            lineWidth += image.width;
        }
        if (!lineText.isEmpty())
            result << lineText;
    }
    return result;
}

int htmlWordCacheImageCount(const QString& key)
{
    QMutexLocker lock(&htmlCacheMutex);
    return htmlWordCache().value(key).size();
}
