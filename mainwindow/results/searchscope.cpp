/*
 * Turns the unchecked nodes of a content tree, or the id of an earlier result, into the set of
 * texts a search covers. Tree scopes come down to textsOutsideNodes, which subtracts from the full
 * set; earlier results are followed record by record until one has a scope of its own. A null set
 * stands for failure and differs from an empty one.
 */
#include "mainwindow/results/searchscope.h"

#include "app/hadithapplication.h"
#include "core/log.h"
#include "query/engine/indexer.h"
#include "query/engine/relation.h"

#include <QSet>

namespace searchscope {

Ref<QueryResult> textsOutsideNodes(HadithApplication* app, const QList<int>& nodeIds)
{
    const Ref<Indexer> indexer = app->getIndexer();
    if (indexer.isNull())
        return Ref<QueryResult>();
    // Nothing is excluded, so the full set is answered without needing the content relation.
    if (nodeIds.isEmpty())
        return indexer->createFullResult(QStringLiteral("text"));
    const Ref<Relation> contentText = indexer->getRelation(QStringLiteral("content-text"));
    if (contentText.isNull())
        return Ref<QueryResult>();
    // The complement also drops a text filed under both an excluded and a kept node.
    const Ref<QueryResult> inside = contentText->Query(Array<int>(app->expandContentNodes(nodeIds)));
    return inside.isNull() ? Ref<QueryResult>() : inside->Not();
}

Ref<QueryResult> storedTreeTexts(HadithApplication* app, const QList<int>& nodeIds, int mode)
{
    if (!nodeIds.isEmpty())
        return textsOutsideNodes(app, nodeIds);
    const Ref<Indexer> indexer = app->getIndexer();
    if (indexer.isNull())
        return Ref<QueryResult>();
    // Without ids, mode alone tells none from all; a value other than 1 gives every text.
    return mode == 1 ? indexer->createEmptyResult(QStringLiteral("text"))
                     : indexer->createFullResult(QStringLiteral("text"));
}

SearchDomain contentTreeScope(HadithApplication* app, const QList<int>& uncheckedIds)
{
    SearchDomain scope;
    Ref<QueryResult> texts = textsOutsideNodes(app, uncheckedIds);
    if (texts.isNull() || texts->count() <= 0)
        return scope;
    scope.domainId = QLatin1String("");
    // The ids are kept unexpanded, since textsOutsideNodes expands them itself.
    scope.domainData = uncheckedIds;
    scope.dataKind = SearchDomain::ContentTreeData;
    scope.scope = texts;
    scope.domainType = SearchDomain::ContentTree;
    scope.isNull = false;
    return scope;
}

Ref<QueryResult> resolveResultChain(const QString& id, QueryTerms& terms, const RecordLookup& lookup)
{
    // Terms gather here until the chain is resolved, so a failure halfway adds nothing to the
    // caller's list.
    QueryTerms collected;
    QSet<QString> passed;
    QString current = id;
    for (;;) {
        if (passed.contains(current)) {
            logMessage(QStringLiteral("searchscope::resolveResultChain"),
                       QStringLiteral("the chain of %1 comes back to %2").arg(id, current));
            return Ref<QueryResult>();
        }
        passed.insert(current);
        SearchResultRecord record;
        if (!lookup(current, record))
            return Ref<QueryResult>();
        // Newest first: for C searched within B within A, the terms come as C, B, A and the texts
        // are A's.
        collected += record.terms;
        if (record.domain.domainType != SearchDomain::EarlierResult) {
            if (record.domain.scope.isNull())
                return Ref<QueryResult>();
            terms += collected;
            return record.domain.scope;
        }
        current = record.domain.domainId;
    }
}

} // namespace searchscope
