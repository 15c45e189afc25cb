#pragma once
// One level of a phrase index: every run of `order` consecutive tokens, keyed
// by (run id of its first order-1 tokens in the level below, last token id),
// with the text numbers of its occurrences.
#include "query/ngram/runkeys.h"

#include <QDataStream>
#include <QList>
#include <QVector>

#include <memory>

class NGramIndex {
public:
    // Order below 2, or above 2 without a lower level, makes an inert level
    // whose add and lookup answer -1.
    NGramIndex(int order, std::shared_ptr<NGramIndex> lower);
    virtual ~NGramIndex();
    // Its counts may read the heads of its own postings.
    NGramIndex(const NGramIndex&) = delete;
    NGramIndex& operator=(const NGramIndex&) = delete;

    virtual int getOrder() const { return order; }
    // Run id of the `order` tokens at pos, or -1.
    virtual int lookup(const QList<int>& ids, int pos) const;
    // Records the run at pos (and through the lower levels its prefixes);
    // answers its run id, or -1 when a level is inert.
    virtual int add(int textNumber, const QList<int>& ids, int pos, bool unique);

    QList<int> postingsOf(int runId) const { return postings.at(runId); }
    int runCount() const { return counts.size(); }

    void save(QDataStream& out) const;
    // Replaces the runs with those read; false on a damaged stream.
    // With `inPlace` (the mapped file the stream reads), the run keys may stay in its pages.
    bool load(QDataStream& in, const std::shared_ptr<const MappedFile>& inPlace = nullptr);

    qint32 order;
    std::shared_ptr<NGramIndex> lower;
    zvn::RunKeys keys;
    zvn::RunCounts counts;
    zvn::PostingLists postings;
};

namespace zvn {
// Postings: int32 count, int32 P, P int32 text numbers; false on a damaged stream.
void writePostingRecord(QDataStream& out, int count, const QList<int>& posting);
bool readPostingRecord(QDataStream& in, int& count, QList<int>& posting);
// Run keys as QDataStream writes a map of pairs: largest key first. Run ids
// must lie below runCount.
void writeRunKeys(QDataStream& out, const RunKeys& keys);
bool readRunKeys(QDataStream& in, RunKeys& keys, int runCount,
                 const std::shared_ptr<const MappedFile>& inPlace = nullptr);
} // namespace zvn
