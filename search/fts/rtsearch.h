#pragma once
// The full-text engine's interface, as the full-text and content processors see it.
#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>

// A parsed full-text query. The engine allocates the arrays with malloc;
// rtsFreeParameters releases them (the processors keep theirs for the run).
struct SSearchParameters {
    int** wordIds; // per term: ascending word ids, null when the term matches nothing
    int* counts;   // per term: number of word ids
    int termCount;
    int flags; // set by the caller before GetWordIDs
};

enum SearchFlags {
    SearchAllWords = 1,      // every term must occur
    SearchCompleteWords = 2, // a term must match a whole word
    SearchExactSequence = 4  // with SearchAllWords: the terms adjacent and in order
};

Q_DECLARE_METATYPE(SSearchParameters*)

// Frees the arrays of a parameter record and zeroes it (the flags stay).
void rtsFreeParameters(SSearchParameters* params);

class IRTSearch {
public:
    virtual bool IsInitialized() = 0;
    virtual bool Initialize(QString base) = 0;
    virtual QString GetRecordText(qint32 collection, quint32 recordIndex) = 0;
    virtual int GetHitMarks(qint32 collection, SSearchParameters* params, quint32 recordIndex, int* wordIds,
                            int* marks) = 0;
    virtual bool GetWordIDs(QString query, SSearchParameters* params) = 0;
    virtual QList<qint32> GetRecordIDs(qint32 collection) = 0;
    virtual bool Search(qint32 collection, SSearchParameters* params, quint32** hits, int* hitCount) = 0;
    virtual int GetWordString(QString* out, quint32 wordId) = 0;
    virtual int GetWordLength(quint32 wordId) = 0;
    virtual bool GetRecordID(qint32 collection, qint32 recordIndex, qint32* recordId) = 0;
    virtual bool GetInternalRecordID(qint32 recordId, qint32* recordIndex) = 0;
    virtual bool AddCollection(qint32 collection, QString base) = 0;
    // Record ids the collections added after it may hold (a text number of
    // dtText, a node of the content index); a ".rid" with any other is refused.
    virtual void SetRecordIdCheck(std::function<bool(qint32)> known) { Q_UNUSED(known); }
    // Owners hold the engine through this interface, so it must delete through it.
    virtual ~IRTSearch() = default;
};

// A new engine; the caller owns it.
IRTSearch* crtSearchNew();
