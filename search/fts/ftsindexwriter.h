#pragma once
// Writes the full-text index of one text kind: the dictionary ("dic" with
// ".ind", ".dfa", ".tok") and one collection (".rid", ".rcd", ".wrd") per book.
// Texts are split by the same tokenizer that splits queries.
#include "search/fts/tokenizer.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

class QTextCodec;

class FtsIndexWriter {
public:
    FtsIndexWriter();
    bool isValid() const { return codec != nullptr; }

    // A collection that is written even when it gets no record.
    void addCollection(const QString& collection);
    // One record of a collection, in record-index order: every word token of
    // the text is one word position.
    void addText(const QString& collection, qint32 recordId, const QString& text);
    // One record whose word positions are given: each entry is one position
    // (its non-word characters are left out; an entry left empty is skipped).
    // Answers how many positions the record got.
    int addWords(const QString& collection, qint32 recordId, const QStringList& words);

    // Writes dic.* and <collection>.* into folder (created when missing).
    bool write(const QString& folder, QString* error) const;

    int wordCount() const { return int(dictionary.size()); }
    int skippedWords() const { return skipped; }
    const TokenizerTables& tables() const { return tokens; }

private:
    struct Collection {
        std::vector<qint32> ids;
        std::vector<std::vector<QByteArray>> words; // alphabet-index strings per record
    };
    bool addWord(std::vector<QByteArray>* record, const QByteArray& bytes);

    QTextCodec* codec = nullptr;
    TokenizerTables tokens;
    QByteArray ignorable;
    QHash<QByteArray, int> dictionary; // alphabet-index strings of every word
    QMap<QString, Collection> collections;
    int skipped = 0;
};
