#pragma once
// What the query widgets need of the application: the index caches by name,
// the named-hadith subjects, the preferences, the completion helper and the
// takhrij books. Each widget is handed its host; the search page makes one
// over the running application (ApplicationQueryWidgetHost), tests give fakes.
#include "core/ref.h"
#include "query/ngram/indexcache.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class ConnectionsCache;
class FTSHelper;
class PreferencesFile;
class QThreadPool;

class IQueryWidgetHost {
public:
    virtual ~IQueryWidgetHost() = default;
    // The cache registered under the index name; null when there is none.
    virtual Ref<IndexCache> getIndexCache(const QString& indexName) = 0;
    // The named-hadith subjects that contain the text, ascending; failed is
    // set when they could not be read.
    virtual QStringList famousSubjects(const QString& text, bool& failed)
    {
        Q_UNUSED(text);
        failed = true;
        return QStringList();
    }
    // The user's preferences; null when there are none (defaults apply).
    virtual PreferencesFile* preferences() { return nullptr; }
    // The full-text completion helper; null when it is not ready.
    virtual FTSHelper* ftsHelper() { return nullptr; }
    // The takhrij books of the connections index; null when there are none.
    virtual ConnectionsCache* takhrijBooks() { return nullptr; }
    // The thread that reads an index cache a panel needs before it is loaded,
    // while the window goes on; null reads it on the calling thread.
    virtual QThreadPool* cacheThreads() { return nullptr; }
    // Calls `changed` whenever the named cache was built again during the run
    // (the index review renamed or merged entries), for as long as the
    // receiver lives; panels keep their completers in step this way.
    virtual void watchIndexCache(const QString& indexName, QObject* receiver, std::function<void()> changed)
    {
        Q_UNUSED(indexName);
        Q_UNUSED(receiver);
        Q_UNUSED(changed);
    }
};

// The application's side: App needs getIndexCache(QString),
// getTextFamousList(QString, bool*), getPreferences(), getFtsHelper(),
// getConnectionsCache() (a Ref that outlives the panels), asideThreads() and the signal
// indexCacheChanged(QString).
template <class App> class ApplicationQueryWidgetHost : public IQueryWidgetHost {
public:
    explicit ApplicationQueryWidgetHost(App* app) : app(app) {}
    Ref<IndexCache> getIndexCache(const QString& indexName) override { return app->getIndexCache(indexName); }
    QStringList famousSubjects(const QString& text, bool& failed) override
    {
        failed = false;
        return app->getTextFamousList(text, &failed);
    }
    PreferencesFile* preferences() override { return app->getPreferences(); }
    FTSHelper* ftsHelper() override { return app->getFtsHelper(); }
    ConnectionsCache* takhrijBooks() override { return app->getConnectionsCache().get(); }
    QThreadPool* cacheThreads() override { return app->asideThreads(); }
    void watchIndexCache(const QString& indexName, QObject* receiver, std::function<void()> changed) override
    {
        if (!receiver || !changed)
            return;
        QObject::connect(app, &App::indexCacheChanged, receiver, [indexName, changed](const QString& name) {
            if (name == indexName)
                changed();
        });
    }

private:
    App* app;
};
