#pragma once
// Result rows that pair each id with its targets through a relation.
#include "core/array.h"
#include "core/ref.h"

class QueryResult;
class Relation;

// For every id in order, its row's targets that are in `filter`, each beside the
// id it came from: one (target, id) pair per row, rows of one id kept together.
void pairTargetsWithIds(const Relation& relation, const Array<int>& ids, const Ref<QueryResult>& filter,
                        Array<int>& targets, Array<int>& sourceIds);
