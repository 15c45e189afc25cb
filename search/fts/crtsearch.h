#pragma once
// The full-text engine over the dictionary and the per-book collections of one
// text kind. One engine serves one thread at a time (shared scratch bitmaps).
#include "search/fts/ftsfiles.h"
#include "search/fts/rtsearch.h"
#include "search/fts/tokenizer.h"

#include <QMap>
#include <memory>
#include <utility>
#include <vector>

class QTextCodec;

class CRTSearch : public IRTSearch {
public:
    CRTSearch();
    ~CRTSearch() override;

    bool IsInitialized() override { return initialized; }
    bool Initialize(QString base) override;
    QString GetRecordText(qint32 collection, quint32 recordIndex) override;
    int GetHitMarks(qint32 collection, SSearchParameters* params, quint32 recordIndex, int* wordIds,
                    int* marks) override;
    bool GetWordIDs(QString query, SSearchParameters* params) override;
    QList<qint32> GetRecordIDs(qint32 collection) override;
    bool Search(qint32 collection, SSearchParameters* params, quint32** hits, int* hitCount) override;
    int GetWordString(QString* out, quint32 wordId) override;
    int GetWordLength(quint32 wordId) override;
    bool GetRecordID(qint32 collection, qint32 recordIndex, qint32* recordId) override;
    bool GetInternalRecordID(qint32 recordId, qint32* recordIndex) override;
    bool AddCollection(qint32 collection, QString base) override;
    void SetRecordIdCheck(std::function<bool(qint32)> known) override { knownRecord = std::move(known); }

    // Word ids of one term (windows-1256 bytes), ascending; empty when nothing matches.
    std::vector<int> expandTerm(const QByteArray& term, bool complete);
    const TokenizerTables* tokenizerTables() const;
    // Up to this many candidate words a term checks words one by one, above it walks
    // the trie; both give the same words (tests set it to reach either way).
    void setCandidateLimit(size_t limit) { candidateLimit = limit; }
    // A phrase's candidate texts are shared among threads that take at least this
    // many each (tests set it low to reach the shared way).
    void setPhraseShare(size_t candidates) { phraseShare = candidates; }

private:
    struct Dictionary {
        fts::WordTrie trie;
        fts::PairIndex pairs;
        TokenizerTables tokens;
        std::vector<qint32> lastLetter; // per node: nearest ancestor-or-self that is not ignorable (0: root)
        // Nodes by (a, c): c is the node's character, a that of an ancestor reached
        // from its parent over ignorable characters only (the first other one included),
        // so the nodes where a term's last two characters can stand; key a * 256 + c.
        std::vector<qint32> reachStart;
        std::vector<qint32> reachNodes;
        // Alphabet indexes of the letters the folding lets stand for each other (-1: none).
        int alef = -1, superscriptAlef = -1, yeh = -1, alefMaksura = -1;
        // Every word's letters without its ignorable characters (a superscript alef
        // both left out and read as alef), each variant ended by 0, and all their
        // suffixes sorted: a term's letters find the words that may hold it by two
        // binary searches, and only those are checked.
        std::vector<quint8> skeletons;
        struct Suffix {
            qint32 offset; // into skeletons
            qint32 word;
        };
        std::vector<Suffix> suffixes;
        std::vector<qint32> unskeletoned; // words with too many superscript alefs to spell every variant
    };
    struct CollectionFiles {
        fts::ListFile records; // ".rcd"
        fts::ListFile words;   // ".wrd"

        int recordCount() const { return records.listCount(); }
    };

    bool loadDictionary(const QString& base);
    QByteArray wordBytes(qint32 wordId) const; // windows-1256 bytes, empty when it has none
    bool holdsLetter(const QByteArray& token) const;
    void buildSkeletons(Dictionary* d) const;
    // Does word match the term (alphabet indexes with their stand-ins)?
    bool wordMatches(qint32 word, const std::vector<int>& c, const std::vector<int>& alt, bool complete) const;
    const CollectionFiles* files(qint32 collection) const;

    bool initialized = false;
    std::unique_ptr<Dictionary> dictionary;
    QMap<qint32, QString> collectionBases;
    std::vector<std::pair<qint32, qint32>> recordPositions; // (record id, its index), ascending by id
    std::function<bool(qint32)> knownRecord;
    QMap<qint32, std::vector<qint32>> collectionRecords;       // record ids by index
    QMap<QString, std::shared_ptr<CollectionFiles>> fileCache; // by base path
    QMap<qint32, std::shared_ptr<CollectionFiles>> collectionFiles;
    QTextCodec* codec = nullptr;

    // Scratch of the expansion, sized by the dictionary at load.
    std::vector<quint64> wordBits;
    size_t candidateLimit = 2048;
    size_t phraseShare = 20000;
    std::vector<quint64> member;    // per word id, the terms of a phrase it belongs to; zero between searches
    std::vector<quint8> memberByte; // the same for phrases of up to eight terms
};
