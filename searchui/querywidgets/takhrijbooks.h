#pragma once
// The takhrij panel's way to the application's connections cache; like the
// index-cache host, the application installs it (this library sits below it).
#include <functional>

class ConnectionsCache;
class HadithApplication;

using TakhrijBooksProvider = std::function<ConnectionsCache*(HadithApplication*)>;

// Replaces the process-wide provider (an empty one removes it).
void setTakhrijBooksProvider(TakhrijBooksProvider provider);
// The cache for an application pointer; null without a provider or cache.
ConnectionsCache* takhrijBooks(HadithApplication* app);

// The application's side: App::getConnectionsCache() returns a Ref that outlives the panels.
template <class App>
void installApplicationTakhrijBooks(App* app)
{
    setTakhrijBooksProvider([app](HadithApplication*) -> ConnectionsCache* { return app->getConnectionsCache().get(); });
}
