#include "searchui/searchtextnormalizer.h"

#include "search/fts/ftsfold.h"

#include <QStringList>

QString normalizeSearchText(QString text)
{
    const QChar tatweel(0x0640);
    const QChar yeh(0x064A);
    const QChar alefMaksura(0x0649);

    text = fts::foldScript(text);
    text.remove(tatweel);
    // Only the blank separates words; tabs and other spaces stay inside a word.
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words) {
        if (word.endsWith(yeh))
            word[word.size() - 1] = alefMaksura;
    }
    return words.join(QLatin1Char(' '));
}
