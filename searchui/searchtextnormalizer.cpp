#include "searchui/searchtextnormalizer.h"

#include "search/fts/ftsfold.h"

#include <QStringList>

QString normalizeSearchText(QString text)
{
    const QChar yeh(0x064A);
    const QChar alefMaksura(0x0649);

    // Folded as the engine reads the query (the tatweel goes with it), with alef
    // and a madda mark shown as the one letter the reader types.
    text = fts::composeMadda(fts::foldScript(text));
    // Only the blank separates words; tabs and other spaces stay inside a word.
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words) {
        if (word.endsWith(yeh))
            word[word.size() - 1] = alefMaksura;
    }
    return words.join(QLatin1Char(' '));
}
