/*
 * Runs a search of several terms from the last to the first, carrying one running set of ids, and
 * lets the first term's processor build the rows from what remains. When neighbouring terms answer
 * in different kinds of entity, findRelationPath looks for a chain of relations between them and
 * carryResult moves the ids along it. Expanding content nodes is separate work: it adds all
 * descendants to a set of tree nodes.
 */
#include "search/processors/searchrunner.h"

#include "search/processors/processorhost.h"
#include "search/result/searchresult.h"

#include <QSet>
#include <QVector>

#include <memory>
#include <vector>

namespace {

const char kWhere[] = "Ref<SearchResult> HadithApplication::doSearch(QList<QMap<QString, QString> >, Ref<QueryResult>)";

QString entityTypeOf(const QueryTerm& term)
{
    return term.value(QStringLiteral("_entityType"));
}

// A later term must say how it joins; one that does not (an old stored search)
// joins with And.
bool isWithout(const QueryTerm& term, IProcessorHost& host)
{
    const auto it = term.constFind(QStringLiteral("_connectionType"));
    if (it == term.constEnd()) {
        host.logMessage(
            QLatin1String(kWhere),
            QStringLiteral("_connectionType not specified with SearchTerm.Index > 0; the term is joined with and"));
        return false;
    }
    // "without" negates the term's own result before it is joined. The first term is never asked,
    // as runSearch calls this for indexes from 1 up.
    return it.value() == QLatin1String("without");
}

// A processor that left its result unset answered nothing: an empty result of its kind.
Ref<QueryResult> orEmpty(const Ref<QueryResult>& result, const Ref<Indexer>& indexer, const QString& kind,
                         IProcessorHost& host)
{
    if (!result.isNull())
        return result;
    host.logMessage(QLatin1String(kWhere),
                    QStringLiteral("processor left the result of a term unset; kind %1").arg(kind));
    return indexer->createEmptyResult(kind);
}

} // namespace

Ref<SearchResult> runSearch(IProcessorHost& host, const QueryTerms& terms, const Ref<QueryResult>& scope)
{
    const int n = terms.size();
    if (n == 0)
        return Ref<SearchResult>();
    const Ref<Indexer> indexer = host.getIndexer();
    if (indexer.isNull())
        return Ref<SearchResult>();

    QVector<Ref<EntityProcessor>> processors(n);
    QString runningKind;
    // Every processor is looked up before any query runs, so an unknown entity type ends the
    // search early. Going backwards leaves runningKind at the kind of term 0, which the
    // single-term case below needs.
    for (int i = n - 1; i >= 0; --i) {
        processors[i] = host.entityProcessor(entityTypeOf(terms.at(i)));
        if (processors[i].isNull())
            return Ref<SearchResult>();
        runningKind = processors[i]->getResultEntityType();
    }

    QVector<QVariant> values(n);
    QStringList titles;
    Ref<QueryResult> running;
    QString title;

    if (n == 1) {
        // With one term there is nothing to narrow by, so its processor gets the full set of its
        // kind as restriction.
        running = indexer->createFullResult(runningKind);
    } else {
        const int last = n - 1;
        values[last] = processors[last]->query(terms.at(last), running, title);
        titles.prepend(title);
        runningKind = processors[last]->getResultEntityType();
        running = orEmpty(running, indexer, runningKind, host);
        // Negation follows orEmpty, so an answer left unset is negated as an empty set and not
        // skipped.
        if (isWithout(terms.at(last), host) && !running.isNull())
            running = running->Not();

        // Term 0 is left out because its processor builds the rows at the end. With four terms,
        // term 3 starts the running set, this loop joins 2 and then 1, and term 0 comes last.
        for (int i = n - 2; i >= 1; --i) {
            Ref<QueryResult> r;
            values[i] = processors[i]->query(terms.at(i), r, title);
            titles.prepend(title);
            const QString kind = processors[i]->getResultEntityType();
            r = orEmpty(r, indexer, kind, host);
            if (isWithout(terms.at(i), host) && !r.isNull())
                r = r->Not();
            // Two sets can be joined only when their ids mean the same kind of entity, so the
            // running set is first carried over to this term's kind. A missing entity gives an
            // empty path, which carryResult answers with null.
            if (kind != runningKind && !running.isNull()) {
                const Ref<Entity> from = indexer->getEntity(runningKind);
                const Ref<Entity> to = indexer->getEntity(kind);
                const Array<int> path = (from.isNull() || to.isNull())
                                            ? Array<int>(0)
                                            : findRelationPath(indexer, from->number, to->number);
                running = carryResult(indexer, running, path);
                if (running.isNull()) {
                    // No chain joins the two kinds: nothing of the earlier terms carries over.
                    host.logMessage(QLatin1String(kWhere),
                                    QStringLiteral("no relation path from %1 to %2").arg(runningKind, kind));
                    running = indexer->createEmptyResult(kind);
                }
            }
            // If one side is null the other stands alone; And is called only with both present.
            if (r.isNull() || running.isNull())
                running = r.isNull() ? running : r;
            else
                running = r->And(running);
            runningKind = kind;
        }
    }

    if (running.isNull())
        running = indexer->createEmptyResult(runningKind);
    if (running.isNull())
        return Ref<SearchResult>();
    // The scope is applied before the first term's processor runs, so it reaches the result rows
    // through the restriction.
    if (!scope.isNull())
        running = running->And(scope);

    Ref<SearchResult> result;
    QString firstTitle;
    values[0] = processors[0]->getSearchResult(terms, 0, running, result, firstTitle);
    if (result.isNull()) {
        host.logMessage(QLatin1String(kWhere), QStringLiteral("the first term's processor built no search result"));
        return Ref<SearchResult>();
    }
    // Titles were prepended while walking backwards, so after this one they line up with the terms
    // and with values.
    titles.prepend(firstTitle);
    result->termResults = values;
    result->termTitles = titles;
    return result;
}

namespace {
// One step of a relation chain, linked back to the step before it. Depth starts at 1, and the
// nodes are owned by the list inside findRelationPath, so the raw pointers are valid for that call
// alone.
struct ChainNode {
    ChainNode* root;
    ChainNode* parent;
    qint32 relation;
    qint32 depth;
};
} // namespace

// Searches depth first and returns the first chain that reaches toEntity, which need not be the
// shortest. An empty array means that no chain of up to five relations was found.
Array<int> findRelationPath(const Ref<Indexer>& indexer, qint32 fromEntity, qint32 toEntity)
{
    const Ref<Relation> index = indexer->getRelationIndex();
    std::vector<std::unique_ptr<ChainNode>> all;
    std::vector<ChainNode*> work;

    // The relation index maps an entity number to the numbers of relations to follow from it.
    // Nodes go on the end of work and are taken from there, so the last relation listed is tried
    // first.
    auto expand = [&](qint32 entityNumber, ChainNode* parent) {
        const Array<int> relationNumbers = index->getTargets(entityNumber);
        for (int i = 0; i < relationNumbers.size(); ++i) {
            all.emplace_back(new ChainNode{nullptr, parent, relationNumbers[i], parent ? parent->depth + 1 : 1});
            ChainNode* node = all.back().get();
            node->root = parent ? parent->root : node;
            work.push_back(node);
        }
    };
    expand(fromEntity, nullptr);

    while (!work.empty()) {
        ChainNode* node = work.back();
        work.pop_back();
        const Ref<Relation> relation = indexer->getRelationByNumber(node->relation);
        if (relation.isNull())
            continue;
        const qint32 reached = relation->second->number;
        if (reached == toEntity) {
            // Root first: the order in which the relations are applied.
            Array<int> path(node->depth);
            // Walking back from the end fills the array from its tail: at depth 3 the slots
            // written are 2, 1 and 0.
            for (ChainNode* n = node; n; n = n->parent)
                path[n->depth - 1] = n->relation;
            return path;
        }
        // No record of visited entities is kept, so this limit is what ends the search when
        // relations lead back and forth between two entities.
        if (node->depth == 5)
            continue;
        expand(reached, node);
    }
    return Array<int>(0);
}

// Null means the ids could not be carried: no path, no input or an unknown relation number. A set
// without ids is a different answer, meaning the path worked but led nowhere.
Ref<QueryResult> carryResult(const Ref<Indexer>& indexer, const Ref<QueryResult>& result, const Array<int>& path)
{
    if (path.size() == 0 || result.isNull())
        return Ref<QueryResult>();
    Array<int> ids = result->toArray();
    Ref<QueryResult> current;
    for (int i = 0; i < path.size(); ++i) {
        const Ref<Relation> relation = indexer->getRelationByNumber(path[i]);
        if (relation.isNull())
            return Ref<QueryResult>();
        current = relation->Query(ids);
        // The targets of this step become the sources of the next; after the last step no array is
        // needed.
        if (i + 1 < path.size())
            ids = current->toArray();
    }
    return current;
}

// Returns the given nodes and all their descendants, without duplicates and in no fixed order. If
// node 1 has children 2 and 3, and 3 has child 4, then asking for 1 gives 1, 2, 3 and 4. Asking
// for 2 gives just 2, because the siblings of a given node are not followed.
QList<int> expandContentNodes(const QList<int>& nodeIds, const ContentNodeLinks& links)
{
    QSet<int> ids;
    QSet<int> descended;
    QVector<int> stack;
    for (int id : nodeIds) {
        ids.insert(id);
        stack.append(id);
        while (!stack.isEmpty()) {
            const int node = stack.takeLast();
            // The set is shared by all starting nodes, so overlapping subtrees are descended once
            // and a loop in the links comes to an end.
            if (descended.contains(node))
                continue;
            descended.insert(node);
            int child = 0, sibling = 0;
            if (!links(node, &child, &sibling))
                continue;
            // Walk the children; each child is descended in its turn.
            QVector<int> children;
            QSet<int> seenChildren;
            // A child number of 0 ends the sibling chain, and seenChildren stops one that runs in
            // a circle. When the links of a child cannot be read, that child is kept but the
            // siblings after it are not reached.
            while (child != 0 && !seenChildren.contains(child)) {
                seenChildren.insert(child);
                children.append(child);
                int grandChild = 0, next = 0;
                if (!links(child, &grandChild, &next))
                    break;
                child = next;
            }
            // Pushing in reverse makes the first child the next one taken from the stack.
            for (int k = children.size() - 1; k >= 0; --k) {
                ids.insert(children.at(k));
                stack.append(children.at(k));
            }
        }
    }
    return ids.values();
}
