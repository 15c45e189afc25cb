/*
 * Keeps one process-wide function that supplies hosts for query widgets; until one is set,
 * queryWidgetHost() returns null.
 */
#include "searchui/querywidgets/querywidgethost.h"

#include <memory>

namespace {
QueryWidgetHostProvider& provider()
{
    // Being local, it is constructed on first use, whichever of the two callers comes first.
    static QueryWidgetHostProvider p;
    return p;
}
} // namespace

void setQueryWidgetHostProvider(QueryWidgetHostProvider p)
{
    provider() = std::move(p);
}

IQueryWidgetHost* queryWidgetHost(HadithApplication* app)
{
    return provider() ? provider()(app) : nullptr;
}
