/*
 * Runs full-text terms against an engine that holds a dictionary and a collection per book. The
 * constructor only notes the collections; loadCollections() reads them once, from a loading job or
 * on the first engine() call, so searches reach the engine through engine() and not through rts.
 * query() turns a term into search parameters, keeps them in parameterCache and collects record
 * ids. getSearchResult() makes the table from these, and the snippet and hit methods later take
 * the parameters out of the result to ask the engine which words matched.
 */
#include "search/processors/text/textprocessor.h"

#include "storage/cache/textdata.h"
#include "query/engine/textrecords.h"
#include "search/processors/processorhost.h"
#include "search/processors/text/textprocessorhost.h"
#include "search/result/searchresult.h"
#include "search/tables/cataloguenames.h"

#include <QDebug>
#include <QMetaType>
#include <algorithm>
#include <cstdlib>

namespace {

const QString trueValue = QStringLiteral("true");

// Snippet limits: runs shown, context words each side, longest merged window.
constexpr int maxSnippetRuns = 5;
constexpr int snippetContext = 3;
constexpr int maxMergedWindow = 18;

void registerParameterType()
{
    static const int id = qRegisterMetaType<SSearchParameters*>("SSearchParameters*");
    Q_UNUSED(id);
}

SSearchParameters* parametersOf(const Ref<SearchResult>& result)
{
    if (result.isNull() || result->queryValues.isEmpty())
        return nullptr;
    const QVariant& v = result->queryValues.first();
    return v.canConvert<SSearchParameters*>() ? v.value<SSearchParameters*>() : nullptr;
}

} // namespace

// The initialisers call dataFile() on the parameter host, which hides the member of the same name;
// that member is declared after dataFolder and is not set yet at that point.
TextProcessor::TextProcessor(IProcessorHost* app, ITextProcessorHost* host, const QString& name, qint32 entityNumber,
                             IRTSearch* engine)
    : EntityProcessor(app, name, entityNumber), rts(engine ? engine : crtSearchNew()),
      dataFolder(host->dataFile(QStringLiteral("collections"))), host(host)
{
    const QString base = dataFolder + QLatin1Char('/') + name + QLatin1Char('/');
    if (host->dictionaryWithCollections(base + QStringLiteral("dic")))
        pendingDictionary = base + QStringLiteral("dic");
    else if (!rts->Initialize(base + QStringLiteral("dic"))) {
        host->fatal(QStringLiteral("[TextProcessor::ctor] Failed to initialize Full-Text search runtime"));
        return;
    }
    for (int refId : host->getReferenceIds()) {
        const ReferenceInfo* ref = host->getReference(refId);
        if (ref)
            pendingCollections.append(qMakePair(refId, base + ref->accessName));
    }
}

// Each call passes through loadCollections(), so the first may take long and a second thread waits
// until loading ends; later calls only test the flag.
IRTSearch* TextProcessor::engine()
{
    if (!loadCollections(nullptr))
        host->fatal(QStringLiteral("[TextProcessor::ctor] Failed to initialize Full-Text search runtime"));
    return rts.get();
}

// Only the call that does the loading reports to its callback; later or waiting callers just get
// the outcome. Inside the block the code uses rts, because engine() would enter the same once_flag
// again and could hang.
bool TextProcessor::loadCollections(const std::function<void(int, int)>& loaded)
{
    // The books' collections are the corpus's size: read by a loading job
    // after start-up (or the first search), not at every start.
    std::call_once(collectionsOnce, [this, &loaded]() {
        if (!pendingDictionary.isEmpty() && !rts->Initialize(pendingDictionary)) {
            dictionaryFailed = true;
            return;
        }
        // A ".rid" naming texts the database lacks is damage: its book is refused.
        QSet<qint32> known;
        if (host->knownRecordIds(name, &known))
            rts->SetRecordIdCheck([known](qint32 id) { return known.contains(id); });
        const int total = pendingCollections.size();
        int done = 0;
        for (const QPair<int, QString>& c : qAsConst(pendingCollections)) {
            rts->AddCollection(c.first, c.second); // a book without a collection is skipped
            if (loaded)
                loaded(++done, total);
        }
        pendingCollections.clear();
        // Set last, because collectionsLoaded() reads it without waiting on the once_flag; after a
        // dictionary failure here it stays false.
        collectionsReady.store(true);
    });
    return !dictionaryFailed;
}

// The cache owns the parameters, while query() hands out the bare pointer in its answer, so a
// result holding such an answer must not use it after the processor is gone.
TextProcessor::~TextProcessor()
{
    for (CachedParameters& c : parameterCache) {
        rtsFreeParameters(c.params);
        delete c.params;
    }
}

QString TextProcessor::getResultEntityType()
{
    return fixedCatalogueNames().text;
}

int TextProcessor::termFlags(const QueryTerm& term)
{
    int flags = term.value(QStringLiteral("allWords")) == trueValue ? SearchAllWords : 0;
    if (term.value(QStringLiteral("exactSequence")) == trueValue)
        flags |= SearchAllWords | SearchExactSequence; // a phrase needs every word
    if (term.value(QStringLiteral("completeWords")) == trueValue)
        flags |= SearchCompleteWords;
    return flags;
}

// The whole term map is compared, not just the words and flags: the same search with another
// queryTitle gets an entry of its own.
int TextProcessor::findCachedParameters(const QueryTerm& term) const
{
    for (int i = 0; i < parameterCache.size(); ++i)
        if (parameterCache[i].term == term)
            return i;
    return -1;
}

QVariant TextProcessor::query(const QueryTerm& term, Ref<QueryResult>& result, QString& title)
{
    registerParameterType();
    const int flags = termFlags(term);
    const QString searchString = term.value(QStringLiteral("searchString"));
    if (term.contains(QStringLiteral("queryTitle"))) {
        title = term.value(QStringLiteral("queryTitle"));
    } else {
        const int phrase = SearchAllWords | SearchExactSequence;
        // All five values go into one arg() call, so a "%3" typed in the search string stays as
        // text; chained calls would replace it with a later value.
        title = QStringLiteral("فهرس %1 عن (%2) %3 ، %4 ، %5")
                    .arg(host->indexKindTitle(name), elideText(searchString),
                         (flags & SearchAllWords) ? QStringLiteral("كل الكلمات") : QStringLiteral("بعض الكلمات"),
                         (flags & phrase) == phrase ? QStringLiteral("متقارب") : QStringLiteral("متباعد"),
                         (flags & SearchCompleteWords) ? QStringLiteral("كلمات كاملة") : QStringLiteral("كلمات جزئية"));
    }

    SSearchParameters* params = nullptr;
    const int cached = findCachedParameters(term);
    if (cached >= 0) {
        params = parameterCache[cached].params;
    } else {
        // Cached only once the word ids are found; on failure it is freed here, as the destructor
        // would not see it, and the caller gets an invalid answer.
        params = new SSearchParameters{nullptr, nullptr, 0, flags};
        if (!engine()->GetWordIDs(searchString, params)) {
            rtsFreeParameters(params);
            delete params;
            host->fatal(QStringLiteral("[TextProcessor::query] failed to get wordIDs"));
            return QVariant();
        }
        parameterCache.append({term, params});
    }
    const QVariant answer = QVariant::fromValue(params);

    const Ref<Indexer> indexer = app->getIndexer();
    // The set is made for this processor's own name; ContentIndexProcessor, whose records are not
    // texts, converts the ids afterwards.
    result = indexer.isNull() ? Ref<QueryResult>() : indexer->createEmptyResult(name);
    if (result.isNull())
        return answer;
    for (int refId : host->getReferenceIds()) {
        quint32* hits = nullptr;
        int hitCount = 0;
        if (!engine()->Search(refId, params, &hits, &hitCount))
            continue;
        for (int i = 0; i < hitCount; ++i) {
            qint32 recordId = 0;
            // Search() fills hits with the engine's internal record indexes for the book;
            // GetRecordID() turns each into the id that the result stores.
            if (engine()->GetRecordID(refId, qint32(hits[i]), &recordId))
                result->add(recordId); // ids outside the entity are ignored
        }
        free(hits);
    }
    return answer;
}

// query() is virtual, so a subclass's hits are intersected in their final form. An override has to
// pass the same term to TextProcessor::query(), or the cache lookup below finds nothing.
Ref<QueryResult> TextProcessor::restrictedHits(const QueryTerm& term, const Ref<QueryResult>& restriction,
                                               QString& title, QVariant& answer)
{
    Ref<QueryResult> r;
    answer = query(term, r, title);
    if (r.isNull())
        return Ref<QueryResult>();
    if (!restriction.isNull())
        r = r->And(restriction);
    if (r.isNull())
        return Ref<QueryResult>();
    if (findCachedParameters(term) < 0) {
        host->fatal(QStringLiteral("[TextProcessor::getSearchResult] cached parameter not found"));
        return Ref<QueryResult>();
    }
    return r;
}

QVariant TextProcessor::getSearchResult(const QueryTerms& terms, qint32 termIndex, const Ref<QueryResult>& restriction,
                                        Ref<SearchResult>& searchResult, QString& title)
{
    searchResult = Ref<SearchResult>();
    QVariant answer;
    const Ref<QueryResult> r = restrictedHits(terms.value(termIndex), restriction, title, answer);
    if (r.isNull())
        return QVariant();
    Array<Ref<ColumnDefinition>> columns(2);
    columns[0] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("النص"), name, 2));
    columns[1] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الموطن"), name, 1));
    searchResult = Ref<SearchResult>(new SearchResult(app, fixedCatalogueNames().text, columns, Array<int>(0)));
    const Array<int> ids = r->toArray();
    Array<Array<int>> data(2);
    // Both columns carry the same text ids; what a cell shows depends on the column's kind, 2 for
    // the snippet and 1 for the location.
    data[0] = ids;
    data[1] = ids;
    searchResult->setData(data, terms, termIndex);
    return answer;
}

HighlightedString TextProcessor::getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind)
{
    if (result.isNull() || column < 0 || column >= result->data.size() || row < 0 || row >= result->data[column].size())
        return HighlightedString();
    const qint32 textNumber = result->data[column][row];
    if (kind == 1)
        return HighlightedString(QStringList{host->getTextTitle(textNumber)}, Array<Array<int>>(0));
    if (kind == 2) {
        SSearchParameters* params = parametersOf(result);
        return params ? getHitText(textNumber, params) : HighlightedString();
    }
    return HighlightedString();
}

bool TextProcessor::wordMarks(qint32 textNumber, SSearchParameters* params, QVector<int>& wordIds, QVector<int>& marks)
{
    const TextRecord* record = host->getTextRecord(textNumber);
    qint32 recordIndex = 0;
    if (!engine()->GetInternalRecordID(textNumber, &recordIndex))
        return false;
    const qint32 refId = record ? record->refId : 0;
    // Called twice: with null buffers it only tells the number of words, then it fills the arrays
    // sized to that number. Zero or less leaves both empty and still counts as success.
    const int n = engine()->GetHitMarks(refId, params, quint32(recordIndex), nullptr, nullptr);
    wordIds.fill(0, std::max(0, n));
    marks.fill(0, std::max(0, n));
    if (n > 0)
        engine()->GetHitMarks(refId, params, quint32(recordIndex), wordIds.data(), marks.data());
    return true;
}

// Walks the marks from p, opens a window of three words either side of a run of hits and writes
// its words. With 20 words and a single hit at 8, the window is 5 to 11, dots go on both sides and
// the walk resumes at 12.
HighlightedString TextProcessor::getHitText(qint32 textNumber, SSearchParameters* params)
{
    QVector<int> wordIds, marks;
    if (!wordMarks(textNumber, params, wordIds, marks)) {
        host->fatal(QStringLiteral("[TextProcessor::getHitText] IRTSearch->GetInternalRecordID failed"));
        return HighlightedString();
    }
    const int n = marks.size();
    QString s;
    QVector<int> ranges;
    int runs = 0;
    int p = 0;
    auto runEndFrom = [&](int start) {
        int e = start;
        while (e < n && marks[e] != 0)
            ++e;
        return e;
    };
    while (runs < maxSnippetRuns && p < n) {
        int runStart = p;
        while (runStart < n && marks[runStart] == 0)
            ++runStart;
        if (runStart >= n)
            break;
        int runEnd = runEndFrom(runStart);
        const int windowStart = std::max(0, runStart - snippetContext);
        int windowEnd = std::min(n, runEnd + snippetContext);
        if (windowStart != 0)
            s += QStringLiteral("... ");
        int highlightStart = 0;
        for (int j = windowStart; j < windowEnd; ++j) {
            QString word;
            if (engine()->GetWordString(&word, quint32(wordIds[j])) == -1) {
                qDebug() << "rts->GetWordString returned error";
                word.clear();
            }
            if (j == runStart)
                highlightStart = s.length();
            s += word;
            if (j == runEnd - 1) {
                // Start and length are taken before the space is added, so the highlight ends with
                // the word: in "ab cd" with a hit on the second word the pair is 3, 2.
                ranges << highlightStart << s.length() - highlightStart;
                ++runs;
            }
            s += QLatin1Char(' ');
            // A run close enough to the last one joins its window.
            if (j >= runEnd && j + 1 < windowEnd && marks[j + 1] != 0 && runs <= maxSnippetRuns - 1
                && windowEnd - windowStart <= maxMergedWindow) {
                // With hits at 8 and 10 in 20 words, the step at word 9 finds 10 marked and the
                // end moves from 12 to 14, which the loop condition then reads. The width is
                // tested before this growth, so a window can pass 18 words.
                runStart = j + 1;
                runEnd = runEndFrom(runStart);
                windowEnd = std::min(n, runEnd + snippetContext);
            }
        }
        if (windowEnd == n) {
            p = n;
        } else {
            s += QStringLiteral("...");
            p = windowEnd;
        }
    }
    Array<Array<int>> marksOut(1);
    marksOut[0] = Array<int>(ranges);
    return HighlightedString(QStringList{s}, marksOut);
}

Ref<HitMarks> TextProcessor::getHitText(const Ref<SearchResult>& result, qint32 row)
{
    if (result.isNull() || result->data.size() == 0 || row < 0 || row >= result->data[0].size())
        return Ref<HitMarks>();
    const qint32 textNumber = result->data[0][row];
    SSearchParameters* params = parametersOf(result);
    Ref<HitMarks> hits(new HitMarks(name, textNumber));
    if (!params)
        return hits; // nothing to mark: the pane shows the text plain
    const Ref<TextData> text = host->getTextData(textNumber);
    QVector<int> wordIds, marks;
    if (!wordMarks(textNumber, params, wordIds, marks)) {
        host->fatal(QStringLiteral("[TextProcessor::getHitText] IRTSearch->GetInternalRecordID failed"));
        return Ref<HitMarks>();
    }
    // Maps a word's index in the record to its position in the text; without the text's data no
    // mark is placed.
    const QList<int> positions = text.isNull() ? QList<int>() : text->ctHeadWords;
    const int n = marks.size();
    int k = 0;
    for (int s = 0; s < n; ++s) {
        if (marks[s] == 0)
            continue;
        // Marks 0 1 1 0 1 give the runs 1 to 2 and 4 to 4: markRanges takes the positions of words
        // 1, 2, 4 and 4, and markOffsets 0 and 2 say where each pair starts.
        int e = s;
        while (e + 1 < n && marks[e + 1] != 0)
            ++e;
        // A record longer than the text's position list cannot be placed.
        if (e < positions.size()) {
            hits->markOffsets << 2 * k;
            hits->markRanges << positions[s] << positions[e];
            hits->markValues << textNumber;
            ++k;
        }
        s = e;
    }
    return hits;
}
