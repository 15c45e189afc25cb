/*
 * Keeps one level of a phrase index and its stream form. add first records the shorter run in the
 * level below, then updates this level's count and postings under the run id it gets back. save
 * and load handle the same three parts in one fixed order: run count, run keys, posting records.
 */
#include "query/ngram/ngramindex.h"

#include "query/ngram/runlevel.h"
#include "query/ngram/streamcheck.h"

NGramIndex::NGramIndex(int order, std::shared_ptr<NGramIndex> lower) : order(order), lower(std::move(lower))
{
    zvn::applyInertRule(*this);
}

NGramIndex::~NGramIndex() = default;

int NGramIndex::lookup(const QList<int>& ids, int pos) const
{
    return zvn::lookupRun(*this, ids, pos);
}

int NGramIndex::add(int textNumber, const QList<int>& ids, int pos, bool unique)
{
    const zvn::AddedRun run =
        zvn::addRun(*this, ids, pos, [&](NGramIndex& below) { return below.add(textNumber, ids, pos, unique); });
    if (run.id < 0)
        return -1;
    // A new run's id must be the next free index, since its count and posting list are appended at
    // the end.
    if (run.isNew) {
        counts.append(1);
        postings.append(QList<int>{textNumber});
        return run.id;
    }
    counts.increment(run.id);
    postings.add(run.id, textNumber, unique);
    return run.id;
}

void NGramIndex::save(QDataStream& out) const
{
    out << qint32(counts.size());
    zvn::writeRunKeys(out, keys);
    postings.write(out, counts);
}

// The old runs are cleared before anything is read, so a failed load does not bring them back.
bool NGramIndex::load(QDataStream& in, const std::shared_ptr<const MappedFile>& inPlace)
{
    keys.clear();
    counts.assign(QVector<int>());
    postings.clear();
    qint32 n = 0;
    in >> n;
    // 8 bytes is the least a run's posting record takes: two int32s and no text numbers.
    if (!zvn::countFits(in, n, 8))
        return false;
    if (!zvn::readRunKeys(in, keys, n, inPlace))
        return false;
    // In place the counts stay at the heads of the records.
    QVector<int> read;
    if (!postings.read(in, n, read, inPlace, true))
        return false;
    if (postings.isInPlace())
        counts.readHeads(&postings);
    else
        counts.assign(std::move(read));
    return true;
}

namespace zvn {

// The count is stored apart from the posting's length, so the two may differ: count 3 with texts 7
// and 9 gives 3, 2, 7, 9.
void writePostingRecord(QDataStream& out, int count, const QList<int>& posting)
{
    out << qint32(count) << qint32(posting.size());
    for (int t : posting)
        out << qint32(t);
}

bool readPostingRecord(QDataStream& in, int& count, QList<int>& posting)
{
    qint32 c = 0, p = 0;
    in >> c >> p;
    if (!countFits(in, p, 4))
        return false;
    count = c;
    posting.clear();
    posting.reserve(p);
    for (qint32 j = 0; j < p; ++j) {
        qint32 t = 0;
        in >> t;
        posting.append(t);
    }
    // One check after the loop is enough, because QDataStream keeps its error status once a read
    // fails. On false, count and posting may already be overwritten.
    return in.status() == QDataStream::Ok;
}

void writeRunKeys(QDataStream& out, const RunKeys& keys)
{
    out << quint32(keys.size());
    const std::vector<RunKeys::Entry> entries = keys.ordered();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        out << qint32(it->a) << qint32(it->b) << qint32(it->id);
}

bool readRunKeys(QDataStream& in, RunKeys& keys, int runCount, const std::shared_ptr<const MappedFile>& inPlace)
{
    keys.clear();
    quint32 m = 0;
    in >> m;
    if (!countFits(in, m, 12))
        return false;
    return keys.read(in, m, runCount, inPlace);
}

} // namespace zvn
