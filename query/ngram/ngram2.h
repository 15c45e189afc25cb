#pragma once
// Counting phrase index for completion: how often each token and each run of
// up to a maximum length occurs, and which tokens follow a run. No postings.
#include "query/ngram/runkeys.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

template <typename T> class SGramIndex2 {
public:
    SGramIndex2() = default;
    SGramIndex2(const SGramIndex2&) = default;
    SGramIndex2(SGramIndex2&&) = default;
    SGramIndex2& operator=(const SGramIndex2&) = default;
    SGramIndex2& operator=(SGramIndex2&&) = default;
    virtual ~SGramIndex2() = default;

    QMap<T, int> dictionary;
    QVector<int> counts;
    QVector<T> tokens; // id -> token, to turn ids back into words
};

class NGramIndex2 {
public:
    // Same inert rule as NGramIndex: order below 2, or above 2 with no lower level.
    NGramIndex2(int order, std::shared_ptr<NGramIndex2> lower);
    virtual ~NGramIndex2();

    virtual int getOrder() const { return order; }
    virtual int lookup(const QList<int>& ids, int pos) const;
    // Token ids that follow the run of order - 1 tokens at pos, ascending, at most max.
    virtual QList<int> successors(const QList<int>& ids, int pos, int max) const;
    // Counts the run of `order` tokens at pos; its run id, or -1.
    virtual int add(const QList<int>& ids, int pos);

    int countOf(int runId) const { return counts.value(runId, 0); }

    qint32 order;
    std::shared_ptr<NGramIndex2> lower;
    zvn::RunKeys keys;
    zvn::RunCounts counts;
};

class NGram2 {
public:
    NGram2();

    // Counts the tokens and every run of 2 .. maxOrder of them. False when a
    // level refused a run or maxOrder leaves no level for a pair.
    bool add(const QStringList& tokens, int maxOrder);

    // Token ids, -1 for an unknown token.
    QList<int> idsOf(const QStringList& tokens) const;

    SGramIndex2<QString> unigrams;
    // Entry 0 stays null; entry i has order i + 1.
    QList<std::shared_ptr<NGramIndex2>> levels;
};
