#pragma once
// The counts NGram2::add gives over a corpus, for builds of millions of
// texts: runs of texts are counted on their own (on the threads that read
// them), each with ids of its own in order of first appearance, and merged in
// text order into the whole corpus's counts, whose word runs are found on all
// cores (RunShards). A new id there follows the same order, so the counts and
// ids are those of one pass.
#include "query/ngram/runshards.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

class NGram2Builder {
public:
    // The counts of one run of texts.
    class Run {
    public:
        // NGram2::add(tokens, maxOrder) on this run's own ids.
        void add(const QStringList& tokens, int maxOrder);
        // Frees the look-up tables once every text is added: the runs waiting
        // to be merged hold only their keys and counts.
        void doneAdding();

    private:
        friend class NGram2Builder;
        struct Level {
            zvn::ngram_detail::PairIds find;
            QVector<QPair<int, int>> keys; // run id -> (lower run, token)
            QVector<int> counts;
        };
        int addToken(const QString& token);

        QHash<QString, int> find;
        QVector<QString> tokens;
        QVector<int> counts;
        QVector<Level> levels{1}; // entry 0 unused; entry i counts runs of i + 1 tokens
        int levelCount = 1;       // levels NGram2 would have made
    };

    // Adds the next run's counts; the ids of its tokens new here go to newTokens.
    void merge(const Run& run, QVector<int>* newTokens);

    // Once every run is merged, per level (entry l for l from 1): the counts in
    // run-id order, and the run keys with their ids, largest key first as
    // QDataStream writes a map.
    void finish(std::vector<QVector<int>>* levelCounts, std::vector<std::vector<zvn::RunShards::Keyed>>* sortedRuns);

    // The tokens by id, their counts, and the levels NGram2 would have made.
    QVector<QString> tokens;
    QVector<int> counts;
    int levelCount = 1;

private:
    QHash<QString, int> find;
    zvn::RunShards shards;
    quint32 runs = 0;
};
