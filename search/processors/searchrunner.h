#pragma once
// Evaluating a search: each term by its processor (last to second), "without"
// negated, all combined with And, restricted to the scope, and the first
// term's processor building the table within that restriction.
#include "core/array.h"
#include "core/ref.h"
#include "query/engine/indexer.h"
#include "query/engine/queryresult.h"
#include "search/processors/entityprocessor.h"

#include <QList>
#include <QString>

#include <functional>

class IProcessorHost;
class SearchResult;

// Null when a term names no registered processor, when there are no terms, or
// when the first term's processor builds no result. What it notes goes to the
// host's log.
Ref<SearchResult> runSearch(IProcessorHost& host, const QueryTerms& terms, const Ref<QueryResult>& scope);

// Relation numbers of a chain (at most five) from entity `from` to entity `to`,
// in the order to apply them; empty when none connects them.
Array<int> findRelationPath(const Ref<Indexer>& indexer, qint32 fromEntity, qint32 toEntity);

// The result carried along the chain; null for an empty chain.
Ref<QueryResult> carryResult(const Ref<Indexer>& indexer, const Ref<QueryResult>& result, const Array<int>& path);

// Content-tree children of a node: false when the id names no node.
using ContentNodeLinks = std::function<bool(int id, int* firstChild, int* nextSibling)>;

// The ids and all their descendants, each once; every node is descended at
// most once, so a cycle in the links ends.
QList<int> expandContentNodes(const QList<int>& nodeIds, const ContentNodeLinks& links);
