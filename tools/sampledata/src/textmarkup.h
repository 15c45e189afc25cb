// The body markup of the corpus files and its word data.
//
// A body is Arabic text in which
//   {kind:id words}         marks the words with an index entry (places, dates,
//                           communities, matenNames, strange-words, garh, poet);
//                           marks may nest;
//   {verses:S:A-B w * w}    quotes verses A..B of surah S, one part per verse,
//                           parts separated by '*' ({verses:S:A w} for one verse);
//   << w || w >>            is a line of poetry with its two hemistichs;
//   the formula "صلى الله عليه وسلم" and the honorifics "رضى الله عنه",
//   "عليه السلام" and their forms become one mark word each (no head word).
// The punctuation "،", "؟", "«" and "»" stays with its word as a sub-token of
// its own; any other non-Arabic character is an error.
#pragma once

#include <QByteArray>
#include <QList>
#include <QVector>
#include <QString>
#include <QStringList>

namespace sampledata {

struct Subtoken {
    int code;
    int length;
};

struct Word {
    QString token; // as shown (tokenizedWords)
    QString head;  // head word; empty for a mark word
    QList<Subtoken> subtokens;
};

struct Mark {
    QString kind; // index name
    qint64 entity = 0;
    int start = 0; // head-word positions, both included
    int end = 0;
};

struct ParsedBody {
    QList<Word> words;
    QList<Mark> marks;
};

// The five strings of dtXmlText.
struct WordData {
    QString tokenizedWords;
    QString headWords;
    QString clearedText;
    QString ctHeadWords;
    QString subtokens;
};

// Sub-token codes of the reading layout.
enum SubtokenCode {
    kVerseLineStart = 10,
    kVerseLineMiddle = 11,
    kVerseLineEnd = 12,
    kQuranOpen = 13,
    kQuranClose = 14,
    kQuranReference = 15,
    kEulogy = 21,
    kText = 32,
};

// One word in its stored form (UTF-8): "<w>token</w>", "<w>head</w>", its sub-token group.
struct EncodedWord {
    QByteArray token, head, group, bareHead;
};

// The five strings in UTF-8, joined from encoded words.
struct WordDataBytes {
    QByteArray tokenizedWords, headWords, clearedText, ctHeadWords, subtokens;
};

bool parseBody(const QString& body, ParsedBody* out, QString* error);
EncodedWord encodeWord(const Word& w);
WordDataBytes joinWords(const QVector<const EncodedWord*>& words);
WordData toWordData(const QList<Word>& words);

// Letters, harakat and tatweel: what a word of the text may hold.
bool isArabicWordChar(QChar c);

} // namespace sampledata
