#include "search/fts/crtsearch.h"

#include "core/log.h"

#include <QSet>
#include <QTextCodec>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

using fts::ListFile;
using fts::PairIndex;
using fts::WordTrie;

namespace {

struct Bitmap {
    std::vector<quint64> bits;
    explicit Bitmap(qint64 n = 0) : bits(size_t((n + 63) / 64), 0) {}
    void set(qint64 i) { bits[size_t(i >> 6)] |= quint64(1) << (i & 63); }
    bool test(qint64 i) const { return (bits[size_t(i >> 6)] >> (i & 63)) & 1; }
    void clear() { std::fill(bits.begin(), bits.end(), 0); }
    void setRange(qint64 from, qint64 count)
    {
        qint64 to = from + count; // exclusive
        while (from < to && (from & 63))
            set(from++);
        while (from + 64 <= to) {
            bits[size_t(from >> 6)] = ~quint64(0);
            from += 64;
        }
        while (from < to)
            set(from++);
    }
    template <typename F> void forEach(qint64 limit, F f) const
    {
        for (size_t k = 0; k < bits.size(); ++k) {
            quint64 v = bits[k];
            while (v) {
                qint64 i = qint64(k) * 64 + __builtin_ctzll(v);
                if (i >= limit)
                    return;
                f(i);
                v &= v - 1;
            }
        }
    }
};

// Shift-and over one record: bit k of the state says that the last k + 1 words
// match terms 0..k; the phrase is there once the bit of the last term is set.
template <typename Word>
bool phraseIn(const Word* list, int length, const quint64* member, quint64 done)
{
    quint64 state = 0, seen = 0;
    int pos = 0;
    for (; pos + 4 <= length; pos += 4) { // the test once per four words keeps the loop tight
        state = ((state << 1) | 1) & member[list[pos]];
        seen |= state;
        state = ((state << 1) | 1) & member[list[pos + 1]];
        seen |= state;
        state = ((state << 1) | 1) & member[list[pos + 2]];
        seen |= state;
        state = ((state << 1) | 1) & member[list[pos + 3]];
        seen |= state;
        if (seen & done)
            return true;
    }
    for (; pos < length; ++pos) {
        state = ((state << 1) | 1) & member[list[pos]];
        seen |= state;
    }
    return seen & done;
}

void logError(const char* place, const QString& message)
{
    logMessage(QString::fromLatin1(place), message);
}

} // namespace

void rtsFreeParameters(SSearchParameters* params)
{
    if (!params)
        return;
    if (params->wordIds) {
        for (int t = 0; t < params->termCount; ++t)
            std::free(params->wordIds[t]);
        std::free(params->wordIds);
    }
    std::free(params->counts);
    params->wordIds = nullptr;
    params->counts = nullptr;
    params->termCount = 0;
}

IRTSearch* crtSearchNew()
{
    return new CRTSearch();
}

CRTSearch::CRTSearch()
{
    codec = QTextCodec::codecForName("windows-1256");
}

CRTSearch::~CRTSearch() = default;

const TokenizerTables* CRTSearch::tokenizerTables() const
{
    return dictionary ? &dictionary->tokens : nullptr;
}

bool CRTSearch::Initialize(QString base)
{
    initialized = loadDictionary(base);
    return initialized;
}

bool CRTSearch::loadDictionary(const QString& base)
{
    dictionary.reset();
    wordBits.clear();
    // Without its codec the engine answers false here rather than throwing from
    // the constructor: nothing would catch the throw, and the caller can report it.
    if (!codec) {
        logError("CRTSearch::Initialize", "the windows-1256 text codec is not available");
        return false;
    }
    auto d = std::make_unique<Dictionary>();
    QByteArray ind, dfa, tok;
    QString error;
    const char* failed = nullptr;
    if (!fts::readWholeFile(base + ".ind", &ind, &error) || !fts::readWholeFile(base + ".dfa", &dfa, &error)
        || !fts::readWholeFile(base + ".tok", &tok, &error))
        failed = "";
    else if (!d->trie.load(dfa, &error))
        failed = ".dfa";
    else if (!d->pairs.load(ind, d->trie.nodeCount, &error))
        failed = ".ind";
    else if (!d->tokens.load(tok, &error))
        failed = ".tok";
    if (!failed) {
        // Every node's character must be a letter of the pair table with a byte of its own,
        // so that the pair lookups and spelling a word never leave their tables.
        for (qint32 k = 1; k < d->trie.nodeCount; ++k) {
            int c = d->trie.character[size_t(k)];
            if (!d->pairs.inAlphabet(c) || d->tokens.byteOf(c) < 0) {
                error = QString("node %1 has character %2 outside the alphabet").arg(k).arg(c);
                failed = ".dfa";
                break;
            }
        }
    }
    if (failed) {
        logError("CRTSearch::Initialize", QString("%1%2: %3").arg(base, QString::fromLatin1(failed), error));
        return false;
    }
    // Nearest ancestor-or-self with a character that is not ignorable, in depth order.
    const WordTrie& t = d->trie;
    std::vector<std::vector<qint32>> byDepth(WordTrie::MaxWordLength + 1);
    for (qint32 k = 1; k < t.nodeCount; ++k)
        byDepth[t.depth[size_t(k)]].push_back(k);
    d->lastLetter.assign(size_t(t.nodeCount), 0);
    for (const auto& level : byDepth)
        for (qint32 k : level)
            d->lastLetter[size_t(k)] = d->pairs.ignorable[t.character[size_t(k)]]
                                           ? d->lastLetter[size_t(t.parent[size_t(k)])]
                                           : k;
    wordBits.assign(size_t((t.wordCount + 63) / 64), 0);
    dictionary = std::move(d);
    return true;
}

bool CRTSearch::AddCollection(qint32 collection, QString base)
{
    if (collectionBases.contains(collection))
        return false;
    QByteArray rid;
    QString error;
    if (!fts::readWholeFile(base + ".rid", &rid, &error))
        return false; // a book without a collection is normal
    if (!initialized) {
        logError("CRTSearch::AddCollection", base + ": the dictionary is not loaded");
        return false;
    }
    std::vector<qint32> ids = fts::parseRecordIds(rid);
    // Record ids are the system's numbers: each positive, each once in its
    // collection (a later collection may hold it again and then wins), and
    // one the data knows when a check is set.
    QSet<qint32> seen;
    for (size_t p = 0; p < ids.size(); ++p) {
        const qint32 id = ids[p];
        QString wrong;
        if (id <= 0)
            wrong = "is not positive";
        else if (seen.contains(id))
            wrong = "appears twice";
        else if (knownRecord && !knownRecord(id))
            wrong = "names no record of the data";
        if (!wrong.isEmpty()) {
            logError("CRTSearch::AddCollection",
                     QString("%1.rid: record id %2 at index %3 %4").arg(base).arg(id).arg(p).arg(wrong));
            return false;
        }
        seen.insert(id);
    }
    std::shared_ptr<CollectionFiles> f = fileCache.value(base);
    if (!f) {
        f = std::make_shared<CollectionFiles>();
        QByteArray rcd, wrd;
        const char* failed = nullptr;
        if (!fts::readWholeFile(base + ".rcd", &rcd, &error) || !fts::readWholeFile(base + ".wrd", &wrd, &error))
            failed = "";
        else if (!f->records.load(rcd, dictionary->trie.wordCount, &error))
            failed = ".rcd";
        else if (f->records.listCount() != int(ids.size())) {
            error = QString("%1 records for %2 record ids").arg(f->records.listCount()).arg(ids.size());
            failed = ".rcd";
        } else if (!f->words.load(wrd, f->records.listCount(), &error))
            failed = ".wrd";
        if (failed) {
            logError("CRTSearch::AddCollection", QString("%1%2: %3").arg(base, QString::fromLatin1(failed), error));
            return false;
        }
        if (dictionary->trie.wordCount <= 65536) {
            // The phrase test reads whole records: half the bytes when the ids fit 16 bits.
            const int records = f->records.listCount();
            f->narrowStart.resize(size_t(records) + 1);
            for (int i = 0; i < records; ++i) {
                int length = 0;
                const qint32* list = f->records.list(i, &length);
                f->narrowStart[size_t(i)] = qint64(f->narrow.size());
                f->narrow.insert(f->narrow.end(), list, list + length);
            }
            f->narrowStart[size_t(records)] = qint64(f->narrow.size());
            f->records.release();
        }
        fileCache.insert(base, f);
    }
    collectionBases.insert(collection, base);
    QList<qint32> list;
    list.reserve(int(ids.size()));
    for (size_t p = 0; p < ids.size(); ++p) {
        recordPositions.insert(ids[p], qint32(p));
        list.append(ids[p]);
    }
    collectionRecords.insert(collection, list);
    collectionFiles.insert(collection, f);
    return true;
}

const qint32* CRTSearch::CollectionFiles::recordWords(int i, int* length, std::vector<qint32>* buffer) const
{
    if (narrowStart.empty())
        return records.list(i, length);
    const qint64 from = narrowStart[size_t(i)], to = narrowStart[size_t(i) + 1];
    buffer->assign(narrow.begin() + from, narrow.begin() + to);
    *length = int(to - from);
    return buffer->data();
}

const CRTSearch::CollectionFiles* CRTSearch::files(qint32 collection) const
{
    auto it = collectionFiles.constFind(collection);
    return it == collectionFiles.constEnd() ? nullptr : it->get();
}

QList<qint32> CRTSearch::GetRecordIDs(qint32 collection)
{
    return collectionRecords.value(collection);
}

bool CRTSearch::GetRecordID(qint32 collection, qint32 recordIndex, qint32* recordId)
{
    auto it = collectionRecords.constFind(collection);
    if (it == collectionRecords.constEnd() || recordIndex < 0 || recordIndex >= it->size())
        return false;
    *recordId = it->at(recordIndex);
    return true;
}

bool CRTSearch::GetInternalRecordID(qint32 recordId, qint32* recordIndex)
{
    auto it = recordPositions.constFind(recordId);
    if (it == recordPositions.constEnd())
        return false;
    *recordIndex = *it;
    return true;
}

QByteArray CRTSearch::wordBytes(qint32 wordId) const
{
    const WordTrie& t = dictionary->trie;
    if (wordId < 0 || wordId >= t.wordCount)
        return QByteArray();
    qint32 node = t.wordNodes[size_t(wordId)];
    if (node == 0)
        return QByteArray();
    QByteArray out(t.depth[size_t(node)], '\0');
    for (int i = out.size() - 1; i >= 0; --i, node = t.parent[size_t(node)])
        out[i] = char(dictionary->tokens.byteOf(t.character[size_t(node)]));
    return out;
}

int CRTSearch::GetWordString(QString* out, quint32 wordId)
{
    if (!initialized)
        return -1;
    QByteArray bytes = wordId > quint32(INT_MAX) ? QByteArray() : wordBytes(qint32(wordId));
    *out = codec->toUnicode(bytes);
    return bytes.size();
}

int CRTSearch::GetWordLength(quint32 wordId)
{
    if (!initialized)
        return -1;
    const WordTrie& t = dictionary->trie;
    if (wordId >= quint32(t.wordCount))
        return 0;
    return t.depth[size_t(t.wordNodes[wordId])];
}

QString CRTSearch::GetRecordText(qint32 collection, quint32 recordIndex)
{
    const CollectionFiles* f = initialized ? files(collection) : nullptr;
    if (!f || recordIndex >= quint32(f->recordCount()))
        return QString();
    int length = 0;
    std::vector<qint32> buffer;
    const qint32* ids = f->recordWords(int(recordIndex), &length, &buffer);
    QByteArray text;
    for (int i = 0; i < length; ++i) {
        text += wordBytes(ids[i]);
        text += ' ';
    }
    return codec->toUnicode(text);
}

bool CRTSearch::GetWordIDs(QString query, SSearchParameters* params)
{
    if (!params)
        return false;
    params->wordIds = nullptr;
    params->counts = nullptr;
    params->termCount = 0;
    if (!initialized)
        return false;
    const QList<QByteArray> terms = dictionary->tokens.tokenize(ftsEncode(codec, query));
    if (terms.isEmpty())
        return false;
    const int n = terms.size();
    params->wordIds = static_cast<int**>(std::calloc(size_t(n), sizeof(int*)));
    params->counts = static_cast<int*>(std::calloc(size_t(n), sizeof(int)));
    if (!params->wordIds || !params->counts) {
        rtsFreeParameters(params);
        return false;
    }
    params->termCount = n;
    const bool complete = params->flags & SearchCompleteWords;
    for (int t = 0; t < n; ++t) {
        std::vector<int> ids = expandTerm(terms.at(t), complete);
        if (ids.empty())
            continue; // a term without words: null array, count 0
        params->wordIds[t] = static_cast<int*>(std::malloc(ids.size() * sizeof(int)));
        if (!params->wordIds[t]) {
            rtsFreeParameters(params);
            return false;
        }
        std::memcpy(params->wordIds[t], ids.data(), ids.size() * sizeof(int));
        params->counts[t] = int(ids.size());
    }
    return true;
}

std::vector<int> CRTSearch::expandTerm(const QByteArray& term, bool complete)
{
    std::vector<int> out;
    if (!dictionary || term.isEmpty() || term.size() > WordTrie::MaxWordLength)
        return out;
    const WordTrie& t = dictionary->trie;
    const PairIndex& p = dictionary->pairs;
    const std::vector<qint32>& lastLetter = dictionary->lastLetter;
    const int len = term.size();
    std::vector<int> c(static_cast<size_t>(len));
    for (int k = 0; k < len; ++k) {
        int a = dictionary->tokens.alphabetIndexOf(uchar(term.at(k)));
        if (a < 0 || !p.inAlphabet(a))
            return out; // a character the dictionary has no word with
        c[size_t(k)] = a;
    }
    std::fill(wordBits.begin(), wordBits.end(), 0);
    Bitmap words;
    words.bits.swap(wordBits);

    auto take = [&](qint32 a) {
        const qint32 first = t.firstWord[size_t(a)], count = t.subtreeWords[size_t(a)];
        if (!complete) {
            words.setRange(first, count);
            return;
        }
        // Whole words only: the word may go on below the node through ignorable characters.
        const qint32 mark = lastLetter[size_t(a)];
        for (qint32 w = first; w < first + count; ++w) {
            qint32 e = t.wordNodes[size_t(w)];
            if (e == 0 || lastLetter[size_t(e)] == mark)
                words.set(w);
        }
    };

    const int last = c[size_t(len - 1)];
    if (len == 1) {
        int b, e;
        p.rowRange(last, &b, &e);
        for (int i = b; i < e; ++i) {
            qint32 node = p.pairNodes[size_t(i)];
            if (node == 0 || t.character[size_t(node)] != last)
                continue;
            if (!complete || lastLetter[size_t(t.parent[size_t(node)])] == 0)
                take(node);
        }
    } else {
        // The last two characters may stand apart by ignorable characters in a word,
        // so the candidates are the pair list and the lists under every ignorable letter.
        auto walk = [&](int b, int e) {
            for (int i = b; i < e; ++i) {
                qint32 node = p.pairNodes[size_t(i)];
                if (node == 0 || t.character[size_t(node)] != last)
                    continue;
                int k = len - 2;
                qint32 x = t.parent[size_t(node)];
                qint32 start = 0;
                while (x != 0) {
                    const int ch = t.character[size_t(x)];
                    if (ch == c[size_t(k)]) {
                        if (k == 0) {
                            start = x;
                            break;
                        }
                        --k;
                    } else if (!p.ignorable[ch]) {
                        break;
                    }
                    x = t.parent[size_t(x)];
                }
                if (start == 0)
                    continue; // term characters left over, ignorable or not
                if (complete && lastLetter[size_t(t.parent[size_t(start)])] != 0)
                    continue;
                take(node);
            }
        };
        const int before = c[size_t(len - 2)];
        int b, e;
        p.pairRange(before, last, &b, &e);
        walk(b, e);
        for (int x = p.baseCode; x < p.baseCode + p.alphabetSize; ++x) {
            if (x == before || !p.ignorable[x])
                continue;
            p.pairRange(x, last, &b, &e);
            walk(b, e);
        }
    }
    words.forEach(t.wordCount, [&](qint64 w) { out.push_back(int(w)); });
    words.bits.swap(wordBits);
    return out;
}

bool CRTSearch::Search(qint32 collection, SSearchParameters* params, quint32** hits, int* hitCount)
{
    const CollectionFiles* f = initialized ? files(collection) : nullptr;
    if (!f || !params || params->termCount < 0 || (params->termCount > 0 && (!params->wordIds || !params->counts)))
        return false;
    const ListFile& wrd = f->words;
    const qint64 r = f->recordCount();
    const int v = wrd.listCount();
    const int terms = params->termCount;
    const bool all = params->flags & SearchAllWords;
    Bitmap result(r);
    Bitmap term(all && terms > 1 ? r : 0);
    for (int k = 0; k < terms; ++k) {
        const bool orInto = k == 0 || !all;
        Bitmap& target = orInto ? result : term;
        if (!orInto)
            term.clear();
        const int* ids = params->wordIds[k];
        for (int j = 0; ids && j < params->counts[k]; ++j) {
            const int w = ids[j];
            if (w < 0 || w >= v)
                continue;
            int length = 0;
            const qint32* list = wrd.list(w, &length);
            for (int i = 0; i < length; ++i)
                target.set(list[i]);
        }
        if (!orInto)
            for (size_t i = 0; i < result.bits.size(); ++i)
                result.bits[i] &= term.bits[i];
    }
    if (terms > 0 && (params->flags & 5) == 5) {
        // Adjacent and in order. Per word id one bit per term it belongs to
        // (ids of the forward index are below the word count, checked at load).
        const qint32 words = dictionary->trie.wordCount;
        const int groups = (terms + 63) / 64;
        std::vector<quint64> member(size_t(words) * size_t(groups), 0);
        for (int k = 0; k < terms; ++k)
            for (int j = 0; params->wordIds[k] && j < params->counts[k]; ++j) {
                const int w = params->wordIds[k][j];
                if (w >= 0 && w < v && w < words)
                    member[size_t(w) * size_t(groups) + size_t(k / 64)] |= quint64(1) << (k % 64);
            }
        auto in = [&](qint32 w, int k) {
            return (member[size_t(w) * size_t(groups) + size_t(k / 64)] >> (k % 64)) & 1;
        };
        const quint64 done = quint64(1) << ((terms - 1) % 64);
        result.forEach(r, [&](qint64 rec) {
            int length = 0;
            if (groups == 1 && !f->narrow.empty()) {
                const quint16* list = f->narrow.data() + f->narrowStart[size_t(rec)];
                length = f->narrowStart[size_t(rec) + 1] - f->narrowStart[size_t(rec)];
                if (!phraseIn(list, length, member.data(), done))
                    result.bits[size_t(rec >> 6)] &= ~(quint64(1) << (rec & 63));
                return;
            }
            std::vector<qint32> buffer;
            const qint32* list = f->recordWords(int(rec), &length, &buffer);
            if (groups == 1) {
                if (!phraseIn(list, length, member.data(), done))
                    result.bits[size_t(rec >> 6)] &= ~(quint64(1) << (rec & 63));
                return;
            }
            for (int pos = 0; pos + terms <= length; ++pos) {
                if (!in(list[pos], 0))
                    continue;
                int k = 1;
                while (k < terms && in(list[pos + k], k))
                    ++k;
                if (k == terms)
                    return;
            }
            result.bits[size_t(rec >> 6)] &= ~(quint64(1) << (rec & 63));
        });
    }
    qint64 count = 0;
    for (quint64 word : result.bits)
        count += __builtin_popcountll(word);
    quint32* out = static_cast<quint32*>(std::malloc(size_t(qMax<qint64>(count, 1)) * sizeof(quint32)));
    if (!out)
        return false;
    int n = 0;
    result.forEach(r, [&](qint64 rec) { out[n++] = quint32(rec); });
    *hits = out;
    *hitCount = n;
    return true;
}

int CRTSearch::GetHitMarks(qint32 collection, SSearchParameters* params, quint32 recordIndex,
                           int* wordIds, int* marks)
{
    const CollectionFiles* f = initialized ? files(collection) : nullptr;
    if (!f)
        return 0;
    int length = 0;
    const qint32* words = nullptr;
    std::vector<qint32> buffer;
    if (recordIndex < quint32(f->recordCount()))
        words = f->recordWords(int(recordIndex), &length, &buffer);
    if (!wordIds)
        return length;
    if (length > 0)
        std::memcpy(wordIds, words, size_t(length) * sizeof(int));
    if (!marks)
        return length;
    std::fill(marks, marks + length, 0);
    const int terms = params && params->wordIds && params->counts ? params->termCount : 0;
    int top = 0;
    for (int k = 0; k < terms; ++k)
        for (int j = 0; params->wordIds[k] && j < params->counts[k]; ++j)
            top = qMax(top, params->wordIds[k][j]);
    std::vector<Bitmap> sets;
    for (int k = 0; k < terms; ++k) {
        sets.emplace_back(qint64(top) + 1);
        for (int j = 0; params->wordIds[k] && j < params->counts[k]; ++j)
            if (params->wordIds[k][j] >= 0)
                sets.back().set(params->wordIds[k][j]);
    }
    auto inTerm = [&](int k, qint32 w) { return w >= 0 && w <= top && sets[size_t(k)].test(w); };
    if (terms == 0)
        return length;
    if ((params->flags & 5) != 5) {
        std::vector<bool> found(size_t(terms), false);
        for (int j = 0; j < length; ++j)
            for (int k = 0; k < terms; ++k)
                if (inTerm(k, words[j])) {
                    marks[j] = k + 1;
                    found[size_t(k)] = true;
                }
        int foundCount = int(std::count(found.begin(), found.end(), true));
        bool ok = (params->flags & SearchAllWords) ? foundCount == terms : foundCount > 0;
        if (!ok)
            std::fill(marks, marks + length, 0);
        return length;
    }
    int g = 0;
    for (int pos = 0; pos < length;) {
        if (inTerm(g, words[pos])) {
            ++g;
            ++pos;
            if (g == terms) {
                for (int j = pos - terms; j < pos; ++j)
                    marks[j] = terms + 1;
                g = 0;
            }
        } else {
            pos = pos - g + 1;
            g = 0;
        }
    }
    return length;
}
