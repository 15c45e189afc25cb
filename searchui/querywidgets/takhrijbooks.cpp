#include "searchui/querywidgets/takhrijbooks.h"

namespace {
TakhrijBooksProvider& provider()
{
    static TakhrijBooksProvider p;
    return p;
}
} // namespace

void setTakhrijBooksProvider(TakhrijBooksProvider p)
{
    provider() = std::move(p);
}

ConnectionsCache* takhrijBooks(HadithApplication* app)
{
    return provider() ? provider()(app) : nullptr;
}
