/*
 * Finds the people who stand directly beside one person in the chains of narration and turns them
 * into a result table. A query term becomes the person's chains, then flat lists of partner and
 * text, then a set of texts; a search runs the same steps, sorts the lists and lays them out as
 * student, master and text columns. The table holds only numbers: names are looked up cell by cell
 * once the chains processor has loaded, and a hit is read from the text column.
 */
#include "search/processors/chains/dualsprocessor.h"

#include "core/digits.h"
#include "query/engine/indexer.h"
#include "search/processors/chains/chainsprocessor.h"
#include "search/processors/chains/recordsort.h"
#include "search/processors/processorhost.h"
#include "search/result/searchresult.h"
#include "search/tables/indexkindstable.h"

#include <QSet>

namespace {
const char kViewPlace[] =
    "virtual HighlightedString DualsProcessor::getViewText(Ref<SearchResult>, qint32, qint32, qint32)";

struct TermRoles {
    int person;
    bool asMaster;
    bool asStudent;
};

// Only the exact text "true" switches a role on; "True" or "1" leaves it off.
TermRoles rolesOf(const QueryTerm& term)
{
    return {parseNumber(term.value(QStringLiteral("personID"))),
            term.value(QStringLiteral("isMaster")) == QLatin1String("true"),
            term.value(QStringLiteral("isStudent")) == QLatin1String("true")};
}

// Packs the text into the high 32 bits and the partner into the low ones, so text 3 with partner 5
// gives 3 * 2^32 + 5. The cast to quint32 matters for a negative partner: sign extension would
// otherwise overwrite the text half.
qint64 pairKey(int text, int partner)
{
    return (qint64(text) << 32) | quint32(partner);
}
} // namespace

DualsProcessor::DualsProcessor(IProcessorHost* app, const CatalogueNames& names, qint32 entityNumber)
    : EntityProcessor(app, names.duals, entityNumber), textName(names.text), chainsName(names.chains),
      personsName(names.persons), chainsPersons(names.chainsPersons), chainsPersonsInverse(names.chainsPersonsInverse),
      textChains(names.textChains), textChainsInverse(names.textChainsInverse)
{
}

DualsProcessor::~DualsProcessor() = default;

// There is nothing to prepare, as each query fetches the relations it needs from the indexer.
bool DualsProcessor::backgroundLoad()
{
    return true;
}

QString DualsProcessor::getResultEntityType()
{
    return textName;
}

// Runs the pair query with a null scope, so over all texts, and drops the chains and pair lists it
// yields.
QVariant DualsProcessor::query(const QueryTerm& term, Ref<QueryResult>& texts, QString& title)
{
    Ref<QueryResult> chains;
    QVector<int> masterPairs, studentPairs;
    return queryDuals(term, texts, chains, masterPairs, studentPairs, title, Ref<QueryResult>());
}

// Goes from person to chains, from chains to neighbours, and from the chains that had a neighbour
// to their texts. An invalid variant means a relation or the chain result could not be had. A term
// without a person or a role gets a valid variant, but texts, chains and both lists stay as they
// were passed in. The title is set before any of these exits.
QVariant DualsProcessor::queryDuals(const QueryTerm& term, Ref<QueryResult>& texts, Ref<QueryResult>& chains,
                                    QVector<int>& masterPairs, QVector<int>& studentPairs, QString& title,
                                    const Ref<QueryResult>& scope)
{
    const QVariant answer = QVariant(QString());
    const TermRoles r = rolesOf(term);
    if (term.contains(QStringLiteral("queryTitle"))) {
        title = term.value(QStringLiteral("queryTitle"));
    } else {
        const QString kind = IndexKindsTable::instance().titleOf(name);
        const QString person = term.value(QStringLiteral("name"));
        if (r.asMaster && r.asStudent) {
            title = QStringLiteral("فهرس %1 عن (%2) %3").arg(kind, person, QStringLiteral("شيخًا وتلميذًا"));
        } else {
            // The caption names the partners being listed, not the person's own role: asked about
            // as a master, he gets the word for students.
            const QString role = r.asMaster    ? QStringLiteral("تلاميذ")
                                 : r.asStudent ? QStringLiteral("شيوخ")
                                               : QString();
            // One arg call with three strings fills all places in a single pass, so a "%1" inside
            // a person's name is not taken for a place.
            title = QStringLiteral("فهرس %1 عن %2 (%3)").arg(kind, role, person);
        }
    }
    if (r.person == 0 || (!r.asMaster && !r.asStudent))
        return answer;

    const Ref<Indexer> indexer = app->getIndexer();
    const Ref<Relation> personToChains =
        indexer.isNull() ? Ref<Relation>() : indexer->getRelation(chainsPersonsInverse);
    if (personToChains.isNull())
        return QVariant();
    Array<int> personChains;
    // With a scope, only those of the person's chains that occur in the scope's texts are walked.
    if (!scope.isNull()) {
        const Ref<Relation> textToChains = indexer->getRelation(textChains);
        if (textToChains.isNull())
            return QVariant();
        personChains = personToChains->getTargetsIn(r.person, textToChains->Query(scope->toArray()));
    } else {
        personChains = personToChains->getTargets(r.person);
    }
    const Ref<Relation> chainToTexts = indexer->getRelation(textChainsInverse);
    // Tested here because collectPairs returns an empty chain result when a relation is missing,
    // which could not be told from a person without partners.
    if (chainToTexts.isNull() || indexer->getRelation(chainsPersons).isNull())
        return QVariant();

    collectPairs(r.person, r.asMaster, r.asStudent, personChains, chains, masterPairs, studentPairs, scope);
    if (chains.isNull())
        return QVariant();
    texts = chainToTexts->Query(chains->toArray());
    // A chain found through the scope may also occur in texts outside it, so the texts are cut
    // back once more.
    if (!scope.isNull())
        texts = texts->And(scope);
    return answer;
}

// Walks each chain for the person and pairs his neighbours with the chain's texts. For person 4 in
// a chain 7, 4, 9 with text 20, asMaster appends 7, 20 to studentPairs and asStudent appends 9, 20
// to masterPairs. New pairs are appended, so the lists should come in empty.
void DualsProcessor::collectPairs(qint32 person, bool asMaster, bool asStudent, const Array<int>& personChains,
                                  Ref<QueryResult>& chains, QVector<int>& masterPairs, QVector<int>& studentPairs,
                                  const Ref<QueryResult>& scope)
{
    const Ref<Indexer> indexer = app->getIndexer();
    const Ref<Relation> chainToPersons = indexer->getRelation(chainsPersons);
    const Ref<Relation> chainToTexts = indexer->getRelation(textChainsInverse);
    chains = indexer->createEmptyResult(chainsName);
    if (chains.isNull() || chainToPersons.isNull() || chainToTexts.isNull())
        return;
    // These sets outlive the chain loop, so a partner and text met through several chains are
    // listed once. Each direction has its own set, since the same partner can be both student and
    // master in one text.
    QSet<qint64> studentKeys, masterKeys;
    for (int c = 0; c < personChains.size(); ++c) {
        const int chain = personChains[c];
        const Array<int> narrators = chainToPersons->getTargets(chain);
        const int n = narrators.size();
        Array<int> chainTexts;
        bool fetched = false, found = false;
        // Fetches the chain's texts on first need and keeps them for further matches; a chain
        // where the person has no wanted neighbour costs no lookup.
        auto textsOfChain = [&]() -> const Array<int>& {
            if (!fetched) {
                chainTexts = chainToTexts->getTargetsIn(chain, scope);
                fetched = true;
            }
            return chainTexts;
        };
        auto addPairs = [&](int partner, QSet<qint64>& keys, QVector<int>& pairs) {
            const Array<int>& ts = textsOfChain();
            for (int k = 0; k < ts.size(); ++k) {
                const qint64 key = pairKey(ts[k], partner);
                if (!keys.contains(key)) {
                    keys.insert(key);
                    pairs << partner << ts[k];
                }
            }
            // Set even when no new pair came out, so a chain whose pairs were all known still
            // counts and its texts stay in the result.
            found = true;
        };
        for (int i = 0; i < n; ++i) {
            // The search goes on after a match, as the person may stand in a chain more than once.
            if (narrators[i] != person)
                continue;
            // The bounds matter at the ends: the first narrator has nobody before him and the last
            // nobody after him.
            if (i > 0 && asMaster)
                addPairs(narrators[i - 1], studentKeys, studentPairs);
            if (i < n - 1 && asStudent)
                addPairs(narrators[i + 1], masterKeys, masterPairs);
        }
        if (found)
            chains->add(chain);
    }
}

// Orders by position in the entities, not by the numbers themselves. A null entity gives -1 on
// both sides, so that key ties and the next one decides.
int DualsProcessor::comparePairs(void* userData, const void* a, const void* b)
{
    const PairOrder* order = static_cast<const PairOrder*>(userData);
    const int* x = static_cast<const int*>(a);
    const int* y = static_cast<const int*>(b);
    const int pa = order->persons ? order->persons->indexOf(x[0]) : -1;
    const int pb = order->persons ? order->persons->indexOf(y[0]) : -1;
    if (pa != pb)
        return pa > pb ? 1 : -1;
    const int ta = order->texts ? order->texts->indexOf(x[1]) : -1;
    const int tb = order->texts ? order->texts->indexOf(y[1]) : -1;
    if (ta != tb)
        return ta > tb ? 1 : -1;
    return 0;
}

// Fills result only when there are texts and a usable person; on the other exits the caller's
// result stays untouched, though the title may already be set.
QVariant DualsProcessor::getSearchResult(const QueryTerms& terms, qint32 termIndex, const Ref<QueryResult>& restriction,
                                         Ref<SearchResult>& result, QString& title)
{
    if (termIndex < 0 || termIndex >= terms.size())
        return QVariant();
    const QueryTerm t = terms.at(termIndex);
    Ref<QueryResult> texts, chains;
    QVector<int> masterPairs, studentPairs;
    const QVariant v = queryDuals(t, texts, chains, masterPairs, studentPairs, title, restriction);
    if (texts.isNull())
        return QVariant();
    const TermRoles r = rolesOf(t);
    // queryDuals turns away only person 0, so a negative number is stopped here.
    if (r.person < 1 || (!r.asMaster && !r.asStudent))
        return v;

    Array<Ref<ColumnDefinition>> columns(3);
    columns[0] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("التلميذ"), name, 1));
    columns[1] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الشيخ"), name, 1));
    columns[2] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الموطن"), textName, 1));
    result = Ref<SearchResult>(new SearchResult(app, name, columns, Array<int>(0)));

    const Ref<Indexer> indexer = app->getIndexer();
    const Ref<Entity> persons = indexer->getEntity(personsName);
    const Ref<Entity> textEntity = indexer->getEntity(textName);
    // The order holds bare pointers, so persons and textEntity must stay in scope until both sorts
    // are done.
    PairOrder order{persons.get(), textEntity.get()};
    // Two ints make one record: a list of 6 ints is 3 pairs. The sort moves whole records, which
    // keeps each partner with its text.
    const int m = masterPairs.size() / 2, s = studentPairs.size() / 2;
    qsortWithData(masterPairs.data(), std::size_t(m), 2 * sizeof(int), &DualsProcessor::comparePairs, &order);
    qsortWithData(studentPairs.data(), std::size_t(s), 2 * sizeof(int), &DualsProcessor::comparePairs, &order);

    // Rows where the person is the student come first, then those where he is the master. With m =
    // 2 and s = 3 they fill rows 0 to 1 and 2 to 4.
    Array<int> studentColumn(m + s), masterColumn(m + s), textColumn(m + s);
    for (int i = 0; i < m; ++i) {
        studentColumn[i] = r.person;
        masterColumn[i] = masterPairs.at(2 * i);
        textColumn[i] = masterPairs.at(2 * i + 1);
    }
    for (int i = 0; i < s; ++i) {
        studentColumn[m + i] = studentPairs.at(2 * i);
        masterColumn[m + i] = r.person;
        textColumn[m + i] = studentPairs.at(2 * i + 1);
    }
    Array<Array<int>> data(3);
    data[0] = studentColumn;
    data[1] = masterColumn;
    data[2] = textColumn;
    result->setData(data, terms, termIndex);
    return v;
}

// Null when no processor is registered under that name or it is of another type, so callers must
// test it.
ChainsProcessor* DualsProcessor::chainsProcessor() const
{
    const Ref<EntityProcessor> p = app->entityProcessor(chainsName);
    return dynamic_cast<ChainsProcessor*>(p.get());
}

// Shows a cell as a person's name. Any other kind, or a cell outside the table, gives an empty
// string object.
HighlightedString DualsProcessor::getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind)
{
    if (kind != 1 || result.isNull() || column < 0 || column >= result->data.size() || row < 0
        || row >= result->data[column].size())
        return HighlightedString();
    ChainsProcessor* chains = chainsProcessor();
    // The registry lives as long as the application, so the pointer stays good.
    if (!chains || !chains->waitLoaded(QLatin1String(kViewPlace)))
        return HighlightedString();
    return HighlightedString({chains->personNames.value(result->data[column][row])}, Array<Array<int>>(0));
}

// Takes the text number from column 2, the place getSearchResult gives it.
Ref<HitMarks> DualsProcessor::getHitText(const Ref<SearchResult>& result, qint32 row)
{
    if (result.isNull() || result->data.size() < 3 || row < 0 || row >= result->data[2].size())
        return Ref<HitMarks>();
    return Ref<HitMarks>(new HitMarks(name, result->data[2][row]));
}
