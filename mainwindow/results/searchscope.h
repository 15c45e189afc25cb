#pragma once
// Where a search runs: the texts left checked in the content tree, or an
// earlier result, which stands for its whole chain of earlier searches over
// the first one's content-tree texts.
#include "core/ref.h"
#include "query/engine/queryresult.h"
#include "search/result/searchresult.h"

#include <QList>
#include <QString>

#include <functional>

class HadithApplication;

namespace searchscope {

// Every text that is filed under none of the nodes nor under their
// descendants (texts filed under no node at all are always in). Null when
// the indexer lacks the text entity or the content relation.
Ref<QueryResult> textsOutsideNodes(HadithApplication* app, const QList<int>& nodeIds);

// The text set of a stored content-tree scope: the texts outside the nodes,
// or, without nodes, every text (mode 2) or none (mode 1).
Ref<QueryResult> storedTreeTexts(HadithApplication* app, const QList<int>& nodeIds, int mode);

// The scope of a content tree whose unchecked items are these (not expanded).
// isNull when no text is left in it.
SearchDomain contentTreeScope(HadithApplication* app, const QList<int>& uncheckedIds);

// Finds a record by id (the shown results of this run first, then the store).
using RecordLookup = std::function<bool(const QString& id, SearchResultRecord& out)>;

// Appends the terms of the result and of each earlier search of its chain,
// and answers the content-tree texts of the chain's first search. Null when
// a record of the chain is missing, or when the chain comes back to a result
// already passed (a damaged store), in which case terms is left as it was.
Ref<QueryResult> resolveResultChain(const QString& id, QueryTerms& terms, const RecordLookup& lookup);

} // namespace searchscope
