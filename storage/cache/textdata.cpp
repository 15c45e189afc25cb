/*
 * Turns the marked-up strings of one text into lists that can be indexed by word. create() fetches
 * the strings from the cache and passes them to the constructor, which splits the word lists and
 * unrolls the sub-token string into flat lists running in step, with subtokenStart marking where
 * each word group begins.
 */
#include "storage/cache/textdata.h"

#include "core/digits.h"
#include "storage/cache/hadithdatacache.h"

namespace {

// A malformed number counts as 0 instead of being dropped, so the entries after it keep their
// positions.
int number(const QString& text)
{
    bool ok = false;
    const int v = parseNumber(text, &ok);
    return ok ? v : 0;
}

} // namespace

QStringList parseMarkedWords(QString text)
{
    // Has to come before the split, which skips empty parts: an empty word would vanish there and
    // shift the index of each later word.
    text.replace(QStringLiteral("<w></w>"), QStringLiteral("<w> </w>"));
    text.remove(QStringLiteral("</w>"));
    return text.split(QStringLiteral("<w>"), Qt::SkipEmptyParts);
}

TextData::TextData(qint32 textNumber, QString headWords, QString tokenizedWords, QString clearedText,
                   QString ctHeadWords, QString subtokens)
    : textNumber(textNumber), headWords(parseMarkedWords(std::move(headWords))),
      tokenizedWords(parseMarkedWords(std::move(tokenizedWords))), clearedText(std::move(clearedText))
{
    ctHeadWords.remove(QLatin1Char(' '));
    for (const QString& piece : ctHeadWords.split(QLatin1Char(','), Qt::SkipEmptyParts))
        this->ctHeadWords.append(number(piece));

    // Every ";"-separated group is one word, an empty one included: it gets
    // the default sub-token, so the words after it keep their index.
    if (subtokens.isEmpty()) {
        // Without groups the list holds just the total, 0.
        subtokenStart.append(0);
        return;
    }
    const QStringList groups = subtokens.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (int g = 0; g < groups.size(); ++g) {
        // Group g covers the entries from subtokenStart[g] up to subtokenStart[g + 1]. For example
        // "1:3,5:2;;7:4" gives the starts 0, 2, 3, 4 and the offsets 0, 3, 0, 0.
        subtokenStart.append(subtokenCode.size());
        const QString& group = groups.at(g);
        if (group.isEmpty()) {
            subtokenCode.append(defaultSubtokenCode);
            subtokenLength.append(1);
            subtokenOffset.append(0);
            subtokenWord.append(g);
            continue;
        }
        int offset = 0;
        for (const QString& item : group.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int colon = item.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            const int code = number(item.left(colon));
            const int length = number(item.mid(colon + 1));
            subtokenCode.append(code);
            subtokenLength.append(length);
            subtokenOffset.append(offset);
            subtokenWord.append(g);
            offset += length;
        }
    }
    subtokenStart.append(subtokenCode.size());
}

QString elideText(const QString& text)
{
    if (text.size() <= 80)
        return text;
    // Searches backwards from index 70, so the result has at most 74 characters with a blank found
    // and 84 without one.
    const int blank = text.lastIndexOf(QLatin1Char(' '), 70);
    return (blank >= 0 ? text.left(blank) : text.left(80)) + QStringLiteral(" ...");
}

TextData* TextData::create(const Ref<HadithDataCache>& cache, qint32 textNumber)
{
    if (cache.isNull())
        return nullptr;
    QString tokenized, head, cleared, ctHead, subtokens;
    if (!cache->getTextData(textNumber, &tokenized, &head, &cleared, &ctHead, &subtokens))
        return nullptr;
    // The caller owns the new object.
    return new TextData(textNumber, head, tokenized, cleared, ctHead, subtokens);
}
