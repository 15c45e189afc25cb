#include "searchui/searchtextnormalizer.h"

#include "search/fts/ftsfold.h"

#include <QStringList>

QString normalizeSearchText(QString text)
{
    const QChar tatweel(0x0640);
    const QChar yeh(0x064A);
    const QChar alefMaksura(0x0649);

    // A madda written as a mark after alef is the letter alef with madda, as the
    // engine reads the query; the folding would drop the mark.
    text = fts::foldScript(fts::queryText(text));
    text.remove(tatweel);
    // Only the blank separates words; tabs and other spaces stay inside a word.
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words) {
        if (word.endsWith(yeh))
            word[word.size() - 1] = alefMaksura;
    }
    return words.join(QLatin1Char(' '));
}
