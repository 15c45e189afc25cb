#pragma once
// What the query widgets need of the application: the index caches by name.
// The widgets are handed a HadithApplication*, but this library sits below
// the application, so the application installs a provider that maps its
// pointer to a host (see ApplicationQueryWidgetHost).
#include "core/ref.h"
#include "query/ngram/indexcache.h"

#include <QString>
#include <QStringList>

#include <functional>

class FTSHelper;
class HadithApplication;
class PreferencesFile;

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
};

using QueryWidgetHostProvider = std::function<IQueryWidgetHost*(HadithApplication*)>;

// Replaces the process-wide provider (an empty one removes it).
void setQueryWidgetHostProvider(QueryWidgetHostProvider provider);
// The host for an application pointer; null without a provider.
IQueryWidgetHost* queryWidgetHost(HadithApplication* app);

// The application's side: App needs getIndexCache(QString),
// getTextFamousList(QString, bool*), getPreferences() and getFtsHelper().
// Header-only so that this library need not link the application.
template <class App>
class ApplicationQueryWidgetHost : public IQueryWidgetHost {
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

private:
    App* app;
};

// Installs a provider that answers for the one application of the process.
template <class App>
void installApplicationQueryWidgetHost(App* app)
{
    auto host = std::make_shared<ApplicationQueryWidgetHost<App>>(app);
    setQueryWidgetHostProvider([host](HadithApplication*) -> IQueryWidgetHost* { return host.get(); });
}
