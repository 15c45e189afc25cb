#pragma once
// Phrase index over token sequences (words of a field, characters of a name,
// narrator ids of a chain): postings for every token and for every run of two
// or more consecutive tokens, so a phrase costs one key look-up per level
// instead of a merge of posting lists.
#include "query/ngram/ngramindex.h"
#include "query/ngram/streamcheck.h"

#include <QChar>
#include <QDataStream>
#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

#include <memory>

// Unigram dictionary: token -> dense id in order of first appearance.
template <typename T> class SGramIndex {
public:
    SGramIndex() = default;
    SGramIndex(const SGramIndex&) = default;
    SGramIndex(SGramIndex&&) = default;
    SGramIndex& operator=(const SGramIndex&) = default;
    SGramIndex& operator=(SGramIndex&&) = default;
    virtual ~SGramIndex() = default;

    QMap<T, int> dictionary;
    QVector<int> counts;
    zvn::PostingLists postings;
};

namespace zvn {
namespace ngram_detail {

// Dictionary key encodings: QString as QDataStream writes it, QChar as one
// uint16, int as int32. minBytes is the smallest encoding, to bound counts.
template <typename T> struct KeyIo;

template <> struct KeyIo<QString> {
    static constexpr int minBytes = 4;
    static void write(QDataStream& s, const QString& k) { s << k; }
    static void read(QDataStream& s, QString& k) { s >> k; }
};

template <> struct KeyIo<QChar> {
    static constexpr int minBytes = 2;
    static void write(QDataStream& s, QChar k) { s << quint16(k.unicode()); }
    static void read(QDataStream& s, QChar& k)
    {
        quint16 u = 0;
        s >> u;
        k = QChar(u);
    }
};

template <> struct KeyIo<int> {
    static constexpr int minBytes = 4;
    static void write(QDataStream& s, int k) { s << qint32(k); }
    static void read(QDataStream& s, int& k)
    {
        qint32 v = 0;
        s >> v;
        k = v;
    }
};

} // namespace ngram_detail
} // namespace zvn

template <typename T, typename S = SGramIndex<T>> class NGram {
public:
    NGram() { levels.append(nullptr); }

    // Adds one sequence under a text number; false when a level refused a run
    // (what was counted before stays counted).
    bool add(int textNumber, const QList<T>& tokens)
    {
        const int n = tokens.size();
        QList<int> ids;
        ids.reserve(n);
        for (const T& token : tokens) {
            auto it = unigrams.dictionary.constFind(token);
            if (it != unigrams.dictionary.constEnd()) {
                const int id = it.value();
                ++unigrams.counts[id];
                unigrams.postings.add(id, textNumber, false);
                ids.append(id);
            } else {
                const int id = unigrams.counts.size();
                unigrams.dictionary.insert(token, id);
                unigrams.counts.append(1);
                unigrams.postings.append(QList<int>{textNumber});
                ids.append(id);
            }
        }
        while (levels.size() < n) {
            const int i = levels.size();
            levels.append(std::make_shared<NGramIndex>(i + 1, levels.at(i - 1)));
        }
        // The longest run from each position; its level adds the shorter
        // prefixes below, so every run is added exactly once.
        for (int j = 0; j + 1 < n; ++j) {
            if (levels.at(n - 1 - j)->add(textNumber, ids, j, false) < 0)
                return false;
        }
        return true;
    }

    // Text numbers of every occurrence of the tokens as one run, in the order
    // they were added.
    QList<int> find(const QList<T>& tokens) const
    {
        const int k = tokens.size();
        if (k == 0)
            return QList<int>();
        if (k == 1) {
            auto it = unigrams.dictionary.constFind(tokens.first());
            return it == unigrams.dictionary.constEnd() ? QList<int>() : unigrams.postings.at(it.value());
        }
        if (levels.size() < k)
            return QList<int>();
        QList<int> ids;
        ids.reserve(k);
        for (const T& token : tokens) {
            auto it = unigrams.dictionary.constFind(token);
            if (it == unigrams.dictionary.constEnd())
                return QList<int>();
            ids.append(it.value());
        }
        const NGramIndex* level = levels.at(k - 1).get();
        const int run = level ? level->lookup(ids, 0) : -1;
        return run < 0 ? QList<int>() : level->postingsOf(run);
    }

    int levelCount() const { return levels.size(); }
    int tokenCount() const { return unigrams.counts.size(); }

    void save(QDataStream& out) const
    {
        using Io = zvn::ngram_detail::KeyIo<T>;
        out << qint32(levels.size()) << qint32(unigrams.counts.size());
        out << quint32(unigrams.dictionary.size());
        for (auto it = unigrams.dictionary.end(); it != unigrams.dictionary.begin();) {
            --it;
            Io::write(out, it.key());
            out << qint32(it.value());
        }
        unigrams.postings.write(out, unigrams.counts);
        for (int i = 1; i < levels.size(); ++i)
            levels.at(i)->save(out);
    }

    // Replaces the index with the one read. False, leaving an empty index,
    // when the stream fails or a count or id does not fit the data.
    // With `inPlace`, the mapped file the stream reads: the levels' run keys
    // may stay in its pages, which the index then holds.
    bool load(QDataStream& in, const std::shared_ptr<const MappedFile>& inPlace = nullptr)
    {
        if (!loadInto(in, inPlace)) {
            clear();
            return false;
        }
        return true;
    }

    void clear()
    {
        unigrams.dictionary.clear();
        unigrams.counts.clear();
        unigrams.postings.clear();
        levels.clear();
        levels.append(nullptr);
    }

    S unigrams;
    // Entry 0 stays null (order 1 is the dictionary); entry i has order i + 1.
    QList<std::shared_ptr<NGramIndex>> levels;

private:
    bool loadInto(QDataStream& in, const std::shared_ptr<const MappedFile>& inPlace)
    {
        using Io = zvn::ngram_detail::KeyIo<T>;
        clear();
        qint32 levelCount = 0, n = 0;
        in >> levelCount >> n;
        if (in.status() != QDataStream::Ok || levelCount < 1)
            return false;
        if (!zvn::countFits(in, levelCount - 1, 8) || !zvn::countFits(in, n, 8))
            return false;
        quint32 m = 0;
        in >> m;
        if (!zvn::countFits(in, m, Io::minBytes + 4))
            return false;
        for (quint32 i = 0; i < m; ++i) {
            T key;
            qint32 id = 0;
            Io::read(in, key);
            in >> id;
            if (id < 0 || id >= n)
                return false;
            unigrams.dictionary.insert(key, id);
        }
        if (in.status() != QDataStream::Ok || !zvn::countFits(in, n, 8))
            return false;
        if (!unigrams.postings.read(in, n, unigrams.counts, inPlace))
            return false;
        while (levels.size() < levelCount) {
            const int i = levels.size();
            auto level = std::make_shared<NGramIndex>(i + 1, levels.at(i - 1));
            if (!level->load(in, inPlace))
                return false;
            levels.append(level);
        }
        return in.status() == QDataStream::Ok;
    }
};
