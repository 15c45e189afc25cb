#include "query/ngram/ngramindex.h"

#include "query/ngram/streamcheck.h"

namespace {
// Positions past the end read as token 0; callers never ask for one.
inline int tokenAt(const QList<int>& ids, int pos)
{
    return ids.value(pos, 0);
}
} // namespace

NGramIndex::NGramIndex(int order, std::shared_ptr<NGramIndex> lower) : order(order), lower(std::move(lower))
{
    if (this->order < 2 || (this->order > 2 && !this->lower)) {
        this->order = 0;
        this->lower.reset();
    }
}

NGramIndex::~NGramIndex() = default;

int NGramIndex::lookup(const QList<int>& ids, int pos) const
{
    if (order < 2)
        return -1;
    int a = tokenAt(ids, pos);
    if (order > 2) {
        a = lower->lookup(ids, pos);
        if (a < 0)
            return -1;
    }
    return keys.value(a, tokenAt(ids, pos + order - 1), -1);
}

int NGramIndex::add(int textNumber, const QList<int>& ids, int pos, bool unique)
{
    if (order < 2)
        return -1;
    int a = tokenAt(ids, pos);
    if (order > 2) {
        a = lower->add(textNumber, ids, pos, unique);
        if (a < 0)
            return -1;
    }
    const int next = counts.size();
    const int runId = keys.findOrAdd(a, tokenAt(ids, pos + order - 1), next);
    if (runId == next) {
        counts.append(1);
        postings.append(QList<int>{textNumber});
        return runId;
    }
    ++counts[runId];
    postings.add(runId, textNumber, unique);
    return runId;
}

void NGramIndex::save(QDataStream& out) const
{
    out << qint32(counts.size());
    zvn::writeRunKeys(out, keys);
    postings.write(out, counts);
}

bool NGramIndex::load(QDataStream& in, const std::shared_ptr<const zvn::MappedFile>& inPlace)
{
    keys.clear();
    counts.clear();
    postings.clear();
    qint32 n = 0;
    in >> n;
    if (!zvn::countFits(in, n, 8))
        return false;
    if (!zvn::readRunKeys(in, keys, n, inPlace))
        return false;
    return postings.read(in, n, counts, inPlace);
}

namespace zvn {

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
