/*
 * Counts how often tokens and runs of consecutive tokens occur, and tells which tokens follow a
 * run. NGram2 turns tokens into dense ids and keeps one NGramIndex2 for each run length from 2 up.
 * Each level reaches a run through the id of the run one token shorter in the level below, so
 * adding a run also counts its prefixes.
 */
#include "query/ngram/ngram2.h"

#include "query/ngram/runlevel.h"

NGramIndex2::NGramIndex2(int order, std::shared_ptr<NGramIndex2> lower) : order(order), lower(std::move(lower))
{
    zvn::applyInertRule(*this);
}

NGramIndex2::~NGramIndex2() = default;

int NGramIndex2::lookup(const QList<int>& ids, int pos) const
{
    return zvn::lookupRun(*this, ids, pos);
}

QList<int> NGramIndex2::successors(const QList<int>& ids, int pos, int max) const
{
    const int a = zvn::runPrefix(*this, ids, pos, [&](const NGramIndex2& below) { return below.lookup(ids, pos); });
    return a < 0 ? QList<int>() : keys.successors(a, max);
}

int NGramIndex2::add(const QList<int>& ids, int pos)
{
    const zvn::AddedRun run = zvn::addRun(*this, ids, pos, [&](NGramIndex2& below) { return below.add(ids, pos); });
    if (run.id < 0)
        return -1;
    // A new run takes the next free id, so appending its count keeps counts indexed by run id.
    if (run.isNew)
        counts.append(1);
    else
        counts.increment(run.id);
    return run.id;
}

NGram2::NGram2()
{
    levels.append(nullptr);
}

bool NGram2::add(const QStringList& tokens, int maxOrder)
{
    const int n = tokens.size();
    const int size = qMin(maxOrder, n);
    QList<int> ids;
    ids.reserve(n);
    for (const QString& token : tokens) {
        auto it = unigrams.dictionary.constFind(token);
        if (it != unigrams.dictionary.constEnd()) {
            ++unigrams.counts[it.value()];
            ids.append(it.value());
        } else {
            const int id = unigrams.counts.size();
            unigrams.dictionary.insert(token, id);
            unigrams.counts.append(1);
            unigrams.tokens.append(token);
            ids.append(id);
        }
    }
    while (levels.size() < size) {
        const int i = levels.size();
        levels.append(std::make_shared<NGramIndex2>(i + 1, levels.at(i - 1)));
    }
    // Example: a b c d with maxOrder 3 adds abc and bcd at index 2, then cd at index 1; ab and bc
    // are counted as prefixes. A single token skips the loop and succeeds.
    for (int j = 0; j + 1 < n; ++j) {
        const int index = qMin(n - 1 - j, size - 1);
        // A maxOrder below 2 leaves no level to count pairs in.
        if (index < 1 || index >= levels.size())
            return false;
        if (levels.at(index)->add(ids, j) < 0)
            return false;
    }
    return true;
}

QList<int> NGram2::idsOf(const QStringList& tokens) const
{
    QList<int> ids;
    ids.reserve(tokens.size());
    // An unknown token keeps its place as -1, so position i still stands for token i.
    for (const QString& t : tokens)
        ids.append(unigrams.dictionary.value(t, -1));
    return ids;
}
