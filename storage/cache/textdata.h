#pragma once
// The parsed word data of one text, built from the five marked-up strings of
// the hadith data cache: the two word lists, the cleared text, the head-word
// positions and every word's sub-tokens (kind code, length, offset in the
// word, word index). Never changed after construction.
#include "core/ref.h"

#include <QList>
#include <QString>
#include <QStringList>

class HadithDataCache;

class TextData {
public:
    TextData(qint32 textNumber, QString headWords, QString tokenizedWords, QString clearedText, QString ctHeadWords,
             QString subtokens);

    // Reads the text's strings from the cache; null when it cannot.
    static TextData* create(const Ref<HadithDataCache>& cache, qint32 textNumber);

    // The kind code of a word without sub-tokens.
    static constexpr int defaultSubtokenCode = 32;

    qint32 textNumber;
    QStringList headWords;
    QStringList tokenizedWords;
    QList<int> subtokenStart; // per word group its first sub-token, then the total
    QString clearedText;
    QList<int> ctHeadWords;
    QList<int> subtokenCode;
    QList<int> subtokenLength;
    QList<int> subtokenOffset;
    QList<int> subtokenWord;
};

// The words of a "<w>word</w>" string; an empty word becomes one blank.
QStringList parseMarkedWords(QString text);

// A text over 80 characters cut at its last blank at or before index 70 (or
// at 80 characters), followed by " ...".
QString elideText(const QString& text);
