/*
 * Turns the terms of a query into word ids by way of a dictionary and answers which records of a
 * collection hold them, from lists kept in mapped files. The dictionary must be loaded first,
 * through Initialize, because AddCollection, the expansion of terms and the searches lean on its
 * word count and trie. A search then runs in steps: GetWordIDs cuts the query into terms and
 * expands each, Search unites or intersects the terms' record lists and tests phrases on the
 * records' word lists, and GetHitMarks marks the words of one record. Term expansion and phrase
 * tests work in scratch tables owned by the engine, which each call must leave ready for the next.
 */
#include "search/fts/crtsearch.h"

#include "core/keyedvector.h"
#include "core/log.h"
#include "core/workparts.h"
#include "search/fts/ftsfold.h"

#include <QTextCodec>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

using fts::ListFile;
using fts::PairIndex;
using fts::WordTrie;

namespace {

// One bit per index, 64 to a word: index 70 is bit 6 of word 1. No method but forEach checks a
// limit, so callers must keep indexes below the size given at construction.
struct Bitmap {
    std::vector<quint64> bits;
    // Rounds up to whole words: 0 gives an empty vector, 64 gives one word, 65 gives two.
    explicit Bitmap(qint64 n = 0) : bits(size_t((n + 63) / 64), 0) {}
    void set(qint64 i) { bits[size_t(i >> 6)] |= quint64(1) << (i & 63); }
    bool test(qint64 i) const { return (bits[size_t(i >> 6)] >> (i & 63)) & 1; }
    void clear() { std::fill(bits.begin(), bits.end(), 0); }
    // Sets single bits up to a word boundary, then whole words, then the remaining bits. From 60
    // with count 80, bits 60 to 63 go singly, 64 to 127 as one word and 128 to 139 singly. An
    // empty range sets nothing.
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
    // Calls f for the set bits below the limit, in ascending order, which is what makes the id and
    // record lists built from it sorted.
    template <typename F> void forEach(qint64 limit, F f) const
    {
        for (size_t k = 0; k < bits.size(); ++k) {
            // A copy of the word is walked, so f may clear the bit it was called for in this same
            // bitmap; the phrase test in Search does so.
            quint64 v = bits[k];
            while (v) {
                qint64 i = qint64(k) * 64 + __builtin_ctzll(v);
                if (i >= limit)
                    return;
                f(i);
                // Drops the lowest set bit, so the loop runs once per set bit and not once per
                // position.
                v &= v - 1;
            }
        }
    }
};

// Shift-and over one record: bit k of the state says that the last k + 1 words
// match terms 0..k; the phrase is there once the bit of the last term is set.
// A phrase's candidate texts are shared out among up to this many threads.
const size_t kPhraseThreads = 4;

// Each word shifts the state up by one, lets a new match begin in bit 0 and keeps the bits of the
// terms the word belongs to. With two terms done is 2; for words whose members are 1 and then 2
// the state goes 1, then (2|1)&2 = 2, and the phrase is found. The list's ids index member
// unchecked, so the table must cover the whole dictionary.
template <typename Word, typename Bits> bool phraseIn(const Word* list, int length, const Bits* member, Bits done)
{
    Bits state = 0, seen = 0;
    int pos = 0;
    // The states are gathered in seen because a phrase may end at any of the four words, and the
    // next word may already have dropped its bit from state.
    for (; pos + 4 <= length; pos += 4) { // the test once per four words keeps the loop tight
        state = Bits(((state << 1) | 1) & member[list[pos]]);
        seen |= state;
        state = Bits(((state << 1) | 1) & member[list[pos + 1]]);
        seen |= state;
        state = Bits(((state << 1) | 1) & member[list[pos + 2]]);
        seen |= state;
        state = Bits(((state << 1) | 1) & member[list[pos + 3]]);
        seen |= state;
        if (seen & done)
            return true;
    }
    for (; pos < length; ++pos) {
        state = Bits(((state << 1) | 1) & member[list[pos]]);
        seen |= state;
    }
    return seen & done;
}

void logError(const char* place, const QString& message)
{
    logMessage(QString::fromLatin1(place), message);
}

} // namespace

// Copes with a half-filled structure: GetWordIDs calls it when an allocation fails midway, and
// slots not reached yet are null, which free ignores. The fields are reset, so a second call does
// nothing.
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

// The engine is not kept anywhere here, so it belongs to the caller. It answers nothing useful
// until Initialize has succeeded.
IRTSearch* crtSearchNew()
{
    return new CRTSearch();
}

CRTSearch::CRTSearch()
{
    // Null when Qt does not know the codec; loadDictionary tests for that. The codec belongs to Qt
    // and is not deleted here.
    codec = QTextCodec::codecForName("windows-1256");
}

CRTSearch::~CRTSearch() = default;

// Null while no dictionary is loaded. The tables live inside the dictionary, so the pointer is
// valid only until the next Initialize or the end of the engine.
const TokenizerTables* CRTSearch::tokenizerTables() const
{
    return dictionary ? &dictionary->tokens : nullptr;
}

// Since the old dictionary is dropped before the new one is read, a failed call leaves the engine
// without one and initialized false, never with the former one.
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
    // Everything is built in this local object and handed to the engine on the last lines, so no
    // failure can leave a half-built dictionary behind.
    auto d = std::make_unique<Dictionary>();
    QByteArray ind, dfa, tok;
    QString error;
    const char* failed = nullptr;
    // The order matters: the trie is loaded before the pair table, which takes the trie's node
    // count, and the first failure ends the chain with its message in error.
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
    // Filling by depth guarantees that a parent's lastLetter is final before a child copies it,
    // whatever the numbering of the nodes. The value 0 means that no letter lies at or above the
    // node.
    std::vector<std::vector<qint32>> byDepth(WordTrie::MaxWordLength + 1);
    for (qint32 k = 1; k < t.nodeCount; ++k)
        byDepth[t.depth[size_t(k)]].push_back(k);
    d->lastLetter.assign(size_t(t.nodeCount), 0);
    for (const auto& level : byDepth)
        for (qint32 k : level)
            d->lastLetter[size_t(k)] =
                d->pairs.ignorable[t.character[size_t(k)]] ? d->lastLetter[size_t(t.parent[size_t(k)])] : k;
    // The reach index, counted then filled.
    d->reachStart.assign(65536 + 1, 0);
    // Passes f a key for each character that can come before node k when ignorable ones are
    // skipped: the ignorable ancestors met on the way up, then the first letter, where the walk
    // stops. For letter L, mark m and node X below them the keys are (m, X) and (L, X). Counting
    // and filling share this lambda because both passes must yield the same keys.
    auto reach = [&](qint32 k, auto&& f) {
        quint8 seen[8];
        int seenCount = 0;
        for (qint32 x = t.parent[size_t(k)]; x != 0; x = t.parent[size_t(x)]) {
            const quint8 a = t.character[size_t(x)];
            if (std::find(seen, seen + seenCount, a) == seen + seenCount) {
                // Beyond eight different characters a repeated one may list the node again. Both
                // passes count it alike, and taking a node twice sets the same bits.
                if (seenCount < 8)
                    seen[seenCount++] = a;
                f(a * 256 + t.character[size_t(k)]);
            }
            if (!d->pairs.ignorable[a])
                break;
        }
    };
    for (qint32 k = 1; k < t.nodeCount; ++k)
        reach(k, [&](int key) { d->reachStart[size_t(key) + 1]++; });
    // The counts were stored one place up, so the running sum turns them into starts: counts 2, 0,
    // 3 become 0, 2, 2, 5. The nodes of a key lie from reachStart[key] up to reachStart[key + 1],
    // and the last entry is the total.
    for (size_t i = 1; i < d->reachStart.size(); ++i)
        d->reachStart[i] += d->reachStart[i - 1];
    d->reachNodes.resize(size_t(d->reachStart.back()));
    {
        // A moving copy of the starts, since reachStart itself must keep the beginnings for the
        // lookups.
        std::vector<qint32> fill(d->reachStart.begin(), d->reachStart.end() - 1);
        for (qint32 k = 1; k < t.nodeCount; ++k)
            reach(k, [&](int key) { d->reachNodes[size_t(fill[size_t(key)]++)] = k; });
    }
    // Gives -1 for a character that does not encode to one byte or is outside the pair alphabet.
    // Real indexes are never negative, so a comparison with -1 simply never matches.
    auto indexOf = [&](ushort u) {
        const QByteArray b = codec->fromUnicode(QString(QChar(u)));
        const int a = b.size() == 1 ? d->tokens.alphabetIndexOf(uchar(b[0])) : -1;
        return d->pairs.inAlphabet(a) ? a : -1;
    };
    d->alef = indexOf(fts::Alef);
    d->yeh = indexOf(fts::Yeh);
    d->alefMaksura = indexOf(fts::AlefMaksura);
    const int sa = d->tokens.alphabetIndexOf(TokenizerTables::SuperscriptAlefByte);
    d->superscriptAlef = d->pairs.inAlphabet(sa) ? sa : -1;
    // Needs the pair table and the indexes of alef and superscript alef set just above. It works
    // on d because the engine's own dictionary is still empty here.
    buildSkeletons(d.get());
    // The scratch tables are sized once per dictionary, by its word count, and start zeroed.
    // expandTerm and Search rely on that size and do not grow them.
    wordBits.assign(size_t((t.wordCount + 63) / 64), 0);
    member.assign(size_t(t.wordCount), 0);
    memberByte.assign(size_t(t.wordCount), 0);
    dictionary = std::move(d);
    return true;
}

// Checks come first: the collection's entries and the record positions change only after the ids
// and both list files have passed, so a refused collection leaves none of its records behind.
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
    rid.clear();
    // Record ids are the system's numbers: each positive, each once in its
    // collection (a later collection may hold it again and then wins), and
    // one the data knows when a check is set.
    // The first place that repeats an id, from the ids sorted with their places.
    std::vector<std::pair<qint32, qint32>> byId(ids.size());
    for (size_t p = 0; p < ids.size(); ++p)
        byId[p] = {ids[p], qint32(p)};
    std::sort(byId.begin(), byId.end());
    size_t firstRepeat = ids.size();
    // Equal ids are neighbours, ordered by place, so the second of two is a repeat. For ids 7, 3,
    // 7, 3 the repeats are at places 3 and 2, and the smaller, 2, is kept. The value ids.size()
    // means that there is none.
    for (size_t k = 1; k < byId.size(); ++k)
        if (byId[k].first == byId[k - 1].first)
            firstRepeat = std::min(firstRepeat, size_t(byId[k].second));
    for (size_t p = 0; p < ids.size(); ++p) {
        const qint32 id = ids[p];
        QString wrong;
        if (id <= 0)
            wrong = "is not positive";
        else if (p == firstRepeat)
            wrong = "appears twice";
        else if (knownRecord && !knownRecord(id))
            wrong = "names no record of the data";
        if (!wrong.isEmpty()) {
            logError("CRTSearch::AddCollection",
                     QString("%1.rid: record id %2 at index %3 %4").arg(base).arg(id).arg(p).arg(wrong));
            return false;
        }
    }
    // Collections added under different numbers but with the same base share one mapping of the
    // files.
    std::shared_ptr<CollectionFiles> f = fileCache.value(base);
    if (!f) {
        f = std::make_shared<CollectionFiles>();
        // Read in place: the lists stay in the files' pages.
        const char* failed = nullptr;
        // The record lists hold word ids and the word lists hold record indexes, so each map is
        // given the count of what its lists point at. The number of records must equal the number
        // of ids, because one record index is used for both.
        if (!f->records.map(base + ".rcd", dictionary->trie.wordCount, &error))
            failed = ".rcd";
        else if (f->records.listCount() != int(ids.size())) {
            error = QString("%1 records for %2 record ids").arg(f->records.listCount()).arg(ids.size());
            failed = ".rcd";
        } else if (!f->words.map(base + ".wrd", f->records.listCount(), &error))
            failed = ".wrd";
        if (failed) {
            logError("CRTSearch::AddCollection", QString("%1%2: %3").arg(base, QString::fromLatin1(failed), error));
            return false;
        }
        fileCache.insert(base, f);
    }
    collectionBases.insert(collection, base);
    // Merged into the positions by id; an id held before takes this collection's place.
    const size_t before = recordPositions.size();
    recordPositions.reserve(before + byId.size());
    recordPositions.insert(recordPositions.end(), byId.begin(), byId.end());
    // Swapping with an empty vector frees the memory now; clear would keep it while inplace_merge
    // asks for a buffer of its own.
    std::vector<std::pair<qint32, qint32>>().swap(byId);
    const auto idOf = [](const std::pair<qint32, qint32>& e) { return e.first; };
    // Both halves are already sorted by id and the merge is stable, so for an equal id the earlier
    // entry stands before the new one and keepLast keeps the new one. Held (5,0), (9,1) merged
    // with (5,3) gives (5,0), (5,3), (9,1) and then (5,3), (9,1).
    std::inplace_merge(
        recordPositions.begin(), recordPositions.begin() + qint64(before), recordPositions.end(),
        [&idOf](const std::pair<qint32, qint32>& x, const std::pair<qint32, qint32>& y) { return idOf(x) < idOf(y); });
    keyed::keepLast(recordPositions, idOf);
    collectionRecords.insert(collection, std::move(ids));
    collectionFiles.insert(collection, f);
    return true;
}

// Null for an unknown collection. The pointer is borrowed from the engine's own map.
const CRTSearch::CollectionFiles* CRTSearch::files(qint32 collection) const
{
    auto it = collectionFiles.constFind(collection);
    return it == collectionFiles.constEnd() ? nullptr : it->get();
}

// The ids stand in file order, so the place of an id in the list is its record index. An unknown
// collection gives an empty list.
QList<qint32> CRTSearch::GetRecordIDs(qint32 collection)
{
    QList<qint32> list;
    auto it = collectionRecords.constFind(collection);
    if (it == collectionRecords.constEnd())
        return list;
    list.reserve(int(it->size()));
    for (qint32 id : *it)
        list.append(id);
    return list;
}

// The way from a record index, as Search returns it, to the system's id. On false *recordId is not
// written.
bool CRTSearch::GetRecordID(qint32 collection, qint32 recordIndex, qint32* recordId)
{
    auto it = collectionRecords.constFind(collection);
    if (it == collectionRecords.constEnd() || recordIndex < 0 || size_t(recordIndex) >= it->size())
        return false;
    *recordId = (*it)[size_t(recordIndex)];
    return true;
}

// The index comes without its collection. When several collections hold the id, it is the place in
// the one added last.
bool CRTSearch::GetInternalRecordID(qint32 recordId, qint32* recordIndex)
{
    const auto* entry = keyed::find(
        recordPositions, [](const std::pair<qint32, qint32>& e) { return e.first; }, recordId);
    if (!entry)
        return false;
    *recordIndex = entry->second;
    return true;
}

// Spells the word from its end node up to the root, filling the array from the back; the node's
// depth is the length. An id outside the dictionary, or one without a node, gives an empty array.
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

// Returns the number of bytes, 0 for an unknown id, or -1 without a dictionary, in which case *out
// is left alone.
int CRTSearch::GetWordString(QString* out, quint32 wordId)
{
    if (!initialized)
        return -1;
    // Ids above INT_MAX are caught before the cast, which would otherwise make them negative.
    QByteArray bytes = wordId > quint32(INT_MAX) ? QByteArray() : wordBytes(qint32(wordId));
    *out = ftsDecode(codec, bytes);
    return bytes.size();
}

// The depth of the end node equals the number of bytes wordBytes would spell, so the length costs
// no spelling.
int CRTSearch::GetWordLength(quint32 wordId)
{
    if (!initialized)
        return -1;
    const WordTrie& t = dictionary->trie;
    if (wordId >= quint32(t.wordCount))
        return 0;
    return t.depth[size_t(t.wordNodes[wordId])];
}

// The text is put together again from the indexed words, each followed by a space, the last one
// too. It shows what the index holds and not the layout of the source text.
QString CRTSearch::GetRecordText(qint32 collection, quint32 recordIndex)
{
    const CollectionFiles* f = initialized ? files(collection) : nullptr;
    if (!f || recordIndex >= quint32(f->recordCount()))
        return QString();
    int length = 0;
    const qint32* ids = f->records.list(int(recordIndex), &length);
    QByteArray text;
    for (int i = 0; i < length; ++i) {
        text += wordBytes(ids[i]);
        text += ' ';
    }
    return ftsDecode(codec, text);
}

// On true the arrays in params belong to the caller, who frees them with rtsFreeParameters. True
// does not promise hits: it says that the query held a letter, while single terms may still have
// no words. The flags must be set before the call, since they decide between whole words and
// parts.
bool CRTSearch::GetWordIDs(QString query, SSearchParameters* params)
{
    if (!params)
        return false;
    // Earlier arrays are overwritten and not freed, so a structure used before must go through
    // rtsFreeParameters first.
    params->wordIds = nullptr;
    params->counts = nullptr;
    params->termCount = 0;
    if (!initialized)
        return false;
    // Marks standing alone are no term (they would match almost every word), and
    // a query without a letter is no query, as a blank one.
    const TokenizerTables& tables = dictionary->tokens;
    QByteArray bytes = ftsEncode(codec, query);
    if (tables.alphabetIndexOf(TokenizerTables::MaddaByte) < 0)
        bytes.replace(char(TokenizerTables::MaddaByte), ""); // a dictionary written before the madda had a byte
    QList<QByteArray> terms = tables.tokenize(bytes);
    // Only word tokens are dropped here; tokens of another kind stay as terms of their own,
    // provided some other term holds a letter.
    terms.erase(std::remove_if(terms.begin(), terms.end(),
                               [&](const QByteArray& t) { return tables.isWordToken(t) && !holdsLetter(t); }),
                terms.end());
    // This is also true for an empty list, so from here on there is at least one term and the
    // allocations have a size.
    if (std::none_of(terms.begin(), terms.end(), [&](const QByteArray& t) { return holdsLetter(t); }))
        return false;
    const int n = terms.size();
    // Zeroed memory makes the slots not yet filled null, which the clean-up after a failed
    // allocation depends on.
    params->wordIds = static_cast<int**>(std::calloc(size_t(n), sizeof(int*)));
    params->counts = static_cast<int*>(std::calloc(size_t(n), sizeof(int)));
    if (!params->wordIds || !params->counts) {
        // termCount is still 0 here, so the clean-up does not touch the slots of an array that may
        // be missing.
        rtsFreeParameters(params);
        return false;
    }
    params->termCount = n;
    const bool complete = params->flags & SearchCompleteWords;
    for (int t = 0; t < n; ++t) {
        std::vector<int> ids = expandTerm(terms.at(t), complete);
        // The slot is kept so that term numbers still follow the query, and so that a search for
        // all terms comes out empty where the term would otherwise be ignored.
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

namespace {

// A suffix (ended by 0) against a key, over the key's length only.
int comparePrefix(const quint8* a, const quint8* b, int bLength)
{
    // Returns 0 when the suffix begins with the key. The key must hold no 0: a shorter suffix then
    // differs at its own ending 0, sorts lower, and the loop never reads past it.
    for (int i = 0; i < bLength; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

} // namespace

// Writes each word without its ignorable characters and sorts every suffix of the result, so that
// letters found anywhere in a word are the beginning of some suffix and a binary search finds
// them. A superscript alef is written both left out and as an alef: b, superscript alef, m gives
// "bm" and "b alef m".
void CRTSearch::buildSkeletons(Dictionary* d) const
{
    const WordTrie& t = d->trie;
    const int maxVariants = 4; // superscript alefs spelled both ways
    std::vector<quint8> chars;
    std::vector<int> sa;
    for (qint32 w = 0; w < t.wordCount; ++w) {
        chars.clear();
        for (qint32 node = t.wordNodes[size_t(w)]; node != 0; node = t.parent[size_t(node)])
            chars.push_back(t.character[size_t(node)]);
        std::reverse(chars.begin(), chars.end());
        sa.clear();
        for (size_t i = 0; i < chars.size(); ++i)
            if (chars[i] == d->superscriptAlef && d->alef >= 0)
                sa.push_back(int(i));
        // The spellings double with each superscript alef, 16 for four of them. Words with more
        // are listed apart, and expandTerm checks them one by one.
        if (int(sa.size()) > maxVariants) {
            d->unskeletoned.push_back(w);
            continue;
        }
        for (int variant = 0; variant < (1 << sa.size()); ++variant) {
            const qint32 start = qint32(d->skeletons.size());
            int k = 0;
            for (size_t i = 0; i < chars.size(); ++i) {
                const quint8 ch = chars[i];
                if (k < int(sa.size()) && sa[size_t(k)] == int(i)) {
                    // Bit k of the variant decides over the k-th superscript alef: set, it is
                    // written as an alef; clear, it is left out.
                    if (variant & (1 << k))
                        d->skeletons.push_back(quint8(d->alef));
                    ++k;
                } else if (!d->pairs.ignorable[ch]) {
                    d->skeletons.push_back(ch);
                }
            }
            const qint32 end = qint32(d->skeletons.size());
            d->skeletons.push_back(0);
            for (qint32 o = start; o < end; ++o)
                d->suffixes.push_back({o, w});
            if (end == start)
                d->suffixes.push_back({start, w}); // a word of ignorable characters only
        }
    }
    // Taken only now, because the vector may move its memory while it grows. Suffixes are stored
    // as offsets for the same reason.
    const quint8* base = d->skeletons.data();
    // strcmp compares bytes as unsigned, the same order comparePrefix uses; the binary searches in
    // expandTerm need the two to agree.
    std::sort(d->suffixes.begin(), d->suffixes.end(), [base](const Dictionary::Suffix& a, const Dictionary::Suffix& b) {
        const int c =
            std::strcmp(reinterpret_cast<const char*>(base + a.offset), reinterpret_cast<const char*>(base + b.offset));
        return c != 0 ? c < 0 : a.word < b.word;
    });
}

// Follows every possible match at once as a set of bits. For term b, m and word b, mark, m: b
// opens bit 1, the mark is ignorable and keeps it, and m completes the term. The term must have 1
// to 64 characters, which expandTerm ensures before it comes here.
bool CRTSearch::wordMatches(qint32 word, const std::vector<int>& c, const std::vector<int>& alt, bool complete) const
{
    const WordTrie& t = dictionary->trie;
    const PairIndex& p = dictionary->pairs;
    quint8 chars[WordTrie::MaxWordLength + 1];
    int n = 0;
    // The bound on n keeps the writes inside chars, which has one place more than the longest
    // word.
    for (qint32 node = t.wordNodes[size_t(word)]; node != 0 && n <= WordTrie::MaxWordLength;
         node = t.parent[size_t(node)])
        chars[n++] = t.character[size_t(node)];
    std::reverse(chars, chars + n);
    const int len = int(c.size());
    // Bit k: term characters 0..k-1 matched, k next; a match may start at any
    // character (whole words: only before the first letter) and skip only the
    // word's ignorable characters.
    quint64 open = 0;
    bool leading = true; // only ignorable characters so far
    for (int j = 0; j < n; ++j) {
        const int ch = chars[j];
        const bool skip = p.ignorable[ch];
        quint64 states = open;
        if (!complete || leading)
            states |= 1;
        quint64 next = 0;
        for (quint64 v = states; v; v &= v - 1) {
            const int k = __builtin_ctzll(v);
            if (ch == c[size_t(k)] || ch == alt[size_t(k)]) {
                if (k + 1 == len) {
                    if (!complete)
                        return true;
                    // A whole-word match may be followed by ignorable characters only. If a letter
                    // follows, this match is dropped and the other open ones go on.
                    int e = j + 1;
                    while (e < n && p.ignorable[chars[e]])
                        ++e;
                    if (e == n)
                        return true;
                } else {
                    next |= quint64(1) << (k + 1);
                }
            }
            // State 0 needs no carrying over, as it is added afresh wherever a match may begin. An
            // ignorable character that also matches the term is followed both ways, taken and
            // skipped.
            if (k > 0 && skip)
                next |= quint64(1) << k;
        }
        open = next;
        leading = leading && skip;
    }
    return false;
}

// A byte outside the alphabet counts as a letter here, so its term stays in the query and then
// finds no words, instead of vanishing from it. A superscript alef alone does not count.
bool CRTSearch::holdsLetter(const QByteArray& token) const
{
    if (!dictionary->tokens.isWordToken(token))
        return false;
    const PairIndex& p = dictionary->pairs;
    for (char ch : token) {
        const int a = dictionary->tokens.alphabetIndexOf(uchar(ch));
        if (uchar(ch) != TokenizerTables::SuperscriptAlefByte && !(p.inAlphabet(a) && p.ignorable[a]))
            return true;
    }
    return false;
}

// Returns the matching word ids in ascending order, each once. Two ways lead there: the sorted
// suffixes name candidates that wordMatches checks singly, or, when these are too many, the trie
// is searched and whole ranges of words are taken. An empty or overlong term, or one with a
// character the dictionary lacks, gives an empty list.
std::vector<int> CRTSearch::expandTerm(const QByteArray& term, bool complete)
{
    std::vector<int> out;
    if (!dictionary || term.isEmpty() || term.size() > WordTrie::MaxWordLength)
        return out;
    const Dictionary& d = *dictionary;
    const WordTrie& t = d.trie;
    const PairIndex& p = d.pairs;
    const std::vector<qint32>& lastLetter = d.lastLetter;
    const int len = term.size();
    // Per term character its alphabet index and the one that may stand for it:
    // a typed alef and a superscript alef either way, and at the term's last
    // letter alef maksura for a yeh (an index may keep yeh there).
    std::vector<int> c(static_cast<size_t>(len)), alt(static_cast<size_t>(len), -1);
    int lastLetterAt = -1;
    for (int k = 0; k < len; ++k) {
        int a = d.tokens.alphabetIndexOf(uchar(term.at(k)));
        if (uchar(term.at(k)) == TokenizerTables::SuperscriptAlefByte && d.superscriptAlef < 0)
            a = d.alef; // a dictionary without it: the typed mark asks for an alef
        if (a < 0 || !p.inAlphabet(a))
            return out; // a character the dictionary has no word with
        c[size_t(k)] = a;
        if (a == d.alef)
            alt[size_t(k)] = d.superscriptAlef;
        else if (a == d.superscriptAlef)
            alt[size_t(k)] = d.alef;
        if (!p.ignorable[a])
            lastLetterAt = k;
    }
    // This works one way only: a typed alef maksura also accepts yeh, while a typed yeh does not
    // accept alef maksura. Ignorable marks after the letter do not hinder it.
    if (lastLetterAt >= 0 && c[size_t(lastLetterAt)] == d.alefMaksura)
        alt[size_t(lastLetterAt)] = d.yeh;
    auto is = [&](int k, int ch) { return ch == c[size_t(k)] || ch == alt[size_t(k)]; };

    std::fill(wordBits.begin(), wordBits.end(), 0);
    Bitmap words;
    // The engine's table is borrowed, to save an allocation per term. Every return below must swap
    // it back, or the next call would find an empty table.
    words.bits.swap(wordBits);

    // The term's letters (an alef for a superscript one; at the end yeh for alef
    // maksura too) name the few words that may hold it; when they are few, only those are checked.
    if (len <= 64 && lastLetterAt >= 0) {
        QByteArray letters;
        int lastAt = -1;
        for (int k = 0; k < len; ++k) {
            // Ignorable characters are left out of the key, so the place of the last letter in it
            // can differ from its place in the term.
            if (k == lastLetterAt)
                lastAt = letters.size();
            if (!p.ignorable[c[size_t(k)]] || c[size_t(k)] == d.superscriptAlef)
                letters.append(char(c[size_t(k)] == d.superscriptAlef ? d.alef : c[size_t(k)]));
        }
        std::vector<QByteArray> keys{letters};
        if (alt[size_t(lastLetterAt)] == d.yeh && d.yeh >= 0) {
            QByteArray other = letters;
            other[lastAt] = char(d.yeh);
            keys.push_back(other);
        }
        const quint8* base = d.skeletons.data();
        std::vector<std::pair<size_t, size_t>> ranges;
        // The words listed apart are in no suffix range, so they count as candidates for every
        // term.
        size_t candidates = d.unskeletoned.size();
        for (const QByteArray& key : keys) {
            const quint8* k = reinterpret_cast<const quint8*>(key.constData());
            const int kl = key.size();
            // The two searches bound the suffixes that begin with the key, from lo up to but not
            // including hi. The 0 passed as value is not used; the key is captured by the
            // comparisons.
            auto lo = std::lower_bound(d.suffixes.begin(), d.suffixes.end(), 0, [&](const Dictionary::Suffix& a, int) {
                return comparePrefix(base + a.offset, k, kl) < 0;
            });
            auto hi = std::upper_bound(lo, d.suffixes.end(), 0, [&](int, const Dictionary::Suffix& a) {
                return comparePrefix(base + a.offset, k, kl) > 0;
            });
            ranges.emplace_back(size_t(lo - d.suffixes.begin()), size_t(hi - d.suffixes.begin()));
            // Suffixes are counted here, not words, so a word that holds the key twice, or in two
            // spellings, counts twice. The sum can only overstate the work.
            candidates += size_t(hi - lo);
        }
        // The letters alone do not decide: marks typed in the term and the whole-word rule are
        // tested by wordMatches. Above the limit nothing has been set yet, so the way through the
        // trie starts with an empty bitmap.
        if (candidates <= candidateLimit) {
            Bitmap& checked = words; // a word is set once it matched; others may be checked twice
            auto check = [&](qint32 w) {
                if (!checked.test(w) && wordMatches(w, c, alt, complete))
                    words.set(w);
            };
            for (const auto& r : ranges)
                for (size_t i = r.first; i < r.second; ++i)
                    check(d.suffixes[i].word);
            for (qint32 w : d.unskeletoned)
                check(w);
            words.forEach(t.wordCount, [&](qint64 w) { out.push_back(int(w)); });
            words.bits.swap(wordBits);
            return out;
        }
    }

    // The words below a node have consecutive ids, so a node where the term ends stands for one
    // range. For whole words a word stays only if its end node has the same last letter as this
    // node, which means that no further letter was added below it.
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

    const int last = len - 1;
    // One character makes no pair for the reach index, so its nodes come from the pair table's
    // row; entries without a node or ending in another character are passed over. For whole words
    // no letter may lie above the node.
    if (len == 1) {
        for (int z : {c[0], alt[0]}) {
            if (z < 0)
                continue;
            int b, e;
            p.rowRange(z, &b, &e);
            for (int i = b; i < e; ++i) {
                qint32 node = p.pairNodes[size_t(i)];
                if (node == 0 || t.character[size_t(node)] != z)
                    continue;
                if (!complete || lastLetter[size_t(t.parent[size_t(node)])] == 0)
                    take(node);
            }
        }
    } else {
        // Up from each candidate node, the term positions still open: a word's
        // ignorable character may be skipped or, when it is the term's character
        // (a superscript alef for an alef), taken, so both are followed.
        std::vector<int> open, next;
        // Keeps the open positions free of duplicates, so the list never outgrows the term however
        // many ways lead to a position.
        auto add = [](std::vector<int>& v, int k) {
            if (std::find(v.begin(), v.end(), k) == v.end())
                v.push_back(k);
        };
        // The node already holds the term's last character, so the walk starts at its parent with
        // the one before it. For term b, m and word b, mark, m, position 0 stays open over the
        // mark and is matched at b. For whole words no letter may lie above the first match.
        auto matches = [&](qint32 node) {
            open.assign(1, last - 1);
            for (qint32 x = t.parent[size_t(node)]; x != 0 && !open.empty(); x = t.parent[size_t(x)]) {
                const int ch = t.character[size_t(x)];
                const bool skip = p.ignorable[ch];
                next.clear();
                for (int k : open) {
                    if (is(k, ch)) {
                        if (k > 0)
                            add(next, k - 1);
                        else if (!complete || lastLetter[size_t(t.parent[size_t(x)])] == 0)
                            return true;
                    }
                    if (skip)
                        add(next, k);
                }
                open.swap(next);
            }
            return false;
        };
        for (int a : {c[size_t(last - 1)], alt[size_t(last - 1)]}) {
            if (a < 0)
                continue;
            for (int z : {c[size_t(last)], alt[size_t(last)]}) {
                if (z < 0)
                    continue;
                // The key is formed as in loadDictionary. The last two characters with their
                // alternatives give up to four keys; a node found under more than one is taken
                // again without effect, as its bits are already set.
                const size_t key = size_t(a) * 256 + size_t(z);
                for (qint32 i = d.reachStart[key]; i < d.reachStart[key + 1]; ++i) {
                    const qint32 node = d.reachNodes[size_t(i)];
                    if (matches(node))
                        take(node);
                }
            }
        }
    }
    words.forEach(t.wordCount, [&](qint64 w) { out.push_back(int(w)); });
    words.bits.swap(wordBits);
    return out;
}

// Gives record indexes in ascending order, not record ids; GetRecordID translates them. On true
// *hits is a malloc block that the caller must free, even with no hits. On false neither output is
// written.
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
        // The first term goes straight into the result, as does every term when any of them
        // suffices. Otherwise a term is gathered apart and intersected: records {1, 4} and {4, 6}
        // give {4}, while any-term search gives {1, 4, 6}.
        const bool orInto = k == 0 || !all;
        Bitmap& target = orInto ? result : term;
        if (!orInto)
            term.clear();
        const int* ids = params->wordIds[k];
        for (int j = 0; ids && j < params->counts[k]; ++j) {
            const int w = ids[j];
            // Such an id has no list in this collection and adds no records.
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
    if (terms > 0 && terms <= 8 && (params->flags & 5) == 5) {
        // Adjacent and in order, up to eight terms: per word id a byte of the terms it
        // belongs to (ids of the forward index are below the word count, checked at
        // load), set for the terms' words and cleared after them. A byte a word keeps
        // the table in the nearer caches, where each word of each candidate looks.
        const qint32 words = dictionary->trie.wordCount;
        // Sets bit k for each word of term k, so a word of terms 0 and 2 holds 5; called with 0 it
        // clears the same bytes. Both calls must see the same params, or bytes would stay set for
        // the next search.
        auto mark = [&](quint8 on) {
            for (int k = 0; k < terms; ++k)
                for (int j = 0; params->wordIds[k] && j < params->counts[k]; ++j) {
                    const int w = params->wordIds[k][j];
                    if (w >= 0 && w < v && w < words)
                        memberByte[size_t(w)] = on ? quint8(memberByte[size_t(w)] | (1 << k)) : 0;
                }
        };
        mark(1);
        // The bit of the last term: 4 for three terms. Eight terms need 128, the highest bit of a
        // byte, hence the limit of this branch.
        const quint8 done = quint8(1 << (terms - 1));
        const quint8* table = memberByte.data();
        std::vector<qint32> candidates;
        result.forEach(r, [&](qint64 rec) { candidates.push_back(qint32(rec)); });
        // The candidates' word lists lie apart in memory: each is asked for a few
        // texts ahead, so its first lines are near when its turn comes. Many
        // candidates are shared out among a few threads, which only read; the
        // texts without the phrase are taken out of the result afterwards.
        const size_t ahead = 6, count = candidates.size();
        auto test = [&](auto listOf, size_t from, size_t to, std::vector<qint32>* misses) {
            for (size_t i = from; i < to; ++i) {
                int length = 0;
                // The look ahead stops at the end of the thread's own share, so it never indexes
                // past the candidates.
                if (i + ahead < to) {
                    const auto* next = listOf(candidates[i + ahead], &length);
                    __builtin_prefetch(next);
                    __builtin_prefetch(reinterpret_cast<const char*>(next) + 64);
                }
                const auto* list = listOf(candidates[i], &length);
                if (!phraseIn(list, length, table, done))
                    misses->push_back(candidates[i]);
            }
        };
        auto testAll = [&](auto listOf) {
            // With phraseShare at 1000, for example, 900 candidates stay in one share, 2500 make
            // two and 9000 make four, the upper limit. The bounds count * k / shares join without
            // gap or overlap.
            const size_t shares =
                count < phraseShare ? 1 : std::min<size_t>(kPhraseThreads, count / std::max<size_t>(1, phraseShare));
            std::vector<std::vector<qint32>> misses(shares);
            workparts::run(int(shares), [&](int k) {
                test(listOf, count * size_t(k) / shares, count * size_t(k + 1) / shares, &misses[size_t(k)]);
            });
            // Each share notes its misses in a list of its own, and the bits are cleared after the
            // run: records of two shares can lie in the same 64-bit word, which threads must not
            // change together.
            for (const std::vector<qint32>& m : misses)
                for (qint32 rec : m)
                    result.bits[size_t(rec >> 6)] &= ~(quint64(1) << (rec & 63));
        };
        testAll([f](qint32 rec, int* length) { return f->records.list(rec, length); });
        mark(0);
    } else if (terms > 0 && (params->flags & 5) == 5) {
        // Adjacent and in order. Per word id one bit per term it belongs to.
        const qint32 words = dictionary->trie.wordCount;
        // Sixty-four terms fit one number per word. With 70 terms each word has two, and term 65
        // is bit 1 of the second.
        const int groups = (terms + 63) / 64;
        // Up to 64 terms the engine's own table serves, set for the terms' words
        // and cleared after them: a phrase with few words costs no pass over the dictionary.
        std::vector<quint64> wide;
        if (groups > 1)
            wide.assign(size_t(words) * size_t(groups), 0);
        std::vector<quint64>& member = groups > 1 ? wide : this->member;
        // Its destructor clears the engine's table however the branch is left. It is created
        // before the first mark is set; the wide table is local and needs no clearing, so its
        // pointer is null.
        struct Clear {
            std::vector<quint64>* table;
            SSearchParameters* params;
            ~Clear()
            {
                if (!table)
                    return;
                for (int k = 0; k < params->termCount; ++k)
                    for (int j = 0; params->wordIds[k] && j < params->counts[k]; ++j) {
                        const int w = params->wordIds[k][j];
                        if (w >= 0 && size_t(w) < table->size())
                            (*table)[size_t(w)] = 0;
                    }
            }
        } clear{groups > 1 ? nullptr : &this->member, params};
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
        // Clearing the visited record's bit inside the walk is allowed because forEach goes on
        // from its own copy of the word.
        result.forEach(r, [&](qint64 rec) {
            int length = 0;
            const qint32* list = f->records.list(int(rec), &length);
            if (groups == 1) {
                if (!phraseIn(list, length, member.data(), done))
                    result.bits[size_t(rec >> 6)] &= ~(quint64(1) << (rec & 63));
                return;
            }
            // With more than 64 terms each start is compared term by term. The condition on pos
            // keeps the whole phrase inside the record, so list[pos + k] stays within its words.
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
    // Asks for at least one element, since malloc(0) may return null and an empty result would
    // then look like a failure.
    quint32* out = static_cast<quint32*>(std::malloc(size_t(qMax<qint64>(count, 1)) * sizeof(quint32)));
    if (!out)
        return false;
    int n = 0;
    result.forEach(r, [&](qint64 rec) { out[n++] = quint32(rec); });
    *hits = out;
    *hitCount = n;
    return true;
}

// Made to be called in steps: without wordIds it returns only the record's length, so the caller
// can provide arrays of that size. A mark of 0 means no hit. An unknown collection or record gives
// 0.
int CRTSearch::GetHitMarks(qint32 collection, SSearchParameters* params, quint32 recordIndex, int* wordIds, int* marks)
{
    const CollectionFiles* f = initialized ? files(collection) : nullptr;
    if (!f)
        return 0;
    int length = 0;
    const qint32* words = nullptr;
    if (recordIndex < quint32(f->recordCount()))
        words = f->records.list(int(recordIndex), &length);
    if (!wordIds)
        return length;
    if (length > 0)
        std::memcpy(wordIds, words, size_t(length) * sizeof(int));
    if (!marks)
        return length;
    std::fill(marks, marks + length, 0);
    const int terms = params && params->wordIds && params->counts ? params->termCount : 0;
    // The bitmaps reach only to the largest word id of the terms; inTerm turns away ids beyond it
    // before testing.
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
                    // Counted from 1, as 0 means unmarked. A word that belongs to several terms
                    // gets the number of the last one.
                    marks[j] = k + 1;
                    found[size_t(k)] = true;
                }
        int foundCount = int(std::count(found.begin(), found.end(), true));
        // When the record as a whole does not satisfy the search, the marks already set are wiped,
        // so a single found term is not shown as a hit.
        bool ok = (params->flags & SearchAllWords) ? foundCount == terms : foundCount > 0;
        if (!ok)
            std::fill(marks, marks + length, 0);
        return length;
    }
    // g is the number of terms matched in a row. The words of a full phrase get terms + 1, a value
    // no single term uses, and the scan goes on behind them, so marked phrases do not overlap.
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
            // Goes back to the word after the failed start, or an overlapping phrase would be
            // missed. For terms A A B in text A A A B the third word fails with g = 2, pos returns
            // to 1, and the words 1 to 3 are marked with 4. With g = 0 this moves on by one word.
            pos = pos - g + 1;
            g = 0;
        }
    }
    return length;
}
