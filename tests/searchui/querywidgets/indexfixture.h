#pragma once
// The fixture of the panel tests that need no started application: a private
// database of index tables, the index caches named over it, and the query
// panels' host that hands them out.
#include "query/ngram/indexcaches.h"
#include "searchui/querywidgets/querywidget.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "tests/searchui/querywidgets/uihelpers.h"
#include "tests/testutil/testdata.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

// What the panel fills in, failing the test when it refuses.
inline QMap<QString, QString> paramsOf(QueryWidget& w)
{
    QMap<QString, QString> map;
    EXPECT_TRUE(w.fillParams(map));
    return map;
}

// Opens `connection` on a new database in `dir` and runs the statements.
inline void makeFixtureDatabase(const QString& connection, const QTemporaryDir& dir,
                                std::initializer_list<const char*> sql)
{
    QSqlDatabase db = testutil::addDatabase(connection, dir.filePath("fixture.db"));
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    for (const char* s : sql)
        ASSERT_TRUE(q.exec(QString::fromUtf8(s))) << s;
}

inline void dropFixtureDatabase(const QString& connection)
{
    QSqlDatabase::database(connection).close();
    QSqlDatabase::removeDatabase(connection);
}

class FixtureCacheHost : public virtual IAppHost {
public:
    FixtureCacheHost(const QString& dir, const QString& connection) : dir(dir), connection(connection) {}
    QString dataFile(const QString& name) const override { return dir + QLatin1Char('/') + name; }
    QSqlDatabase database() override { return QSqlDatabase::database(connection); }

private:
    QString dir;
    QString connection;
};

class MapHost : public IQueryWidgetHost {
public:
    Ref<IndexCache> getIndexCache(const QString& name) override { return caches.value(name); }
    void watchIndexCache(const QString& name, QObject* receiver, std::function<void()> changed) override
    {
        watches.append({name, QPointer<QObject>(receiver), changed});
    }
    // As the application does after the index review rebuilt the cache.
    void tellChanged(const QString& name)
    {
        for (const Watch& w : watches)
            if (w.name == name && w.receiver)
                w.changed();
    }
    QMap<QString, Ref<IndexCache>> caches;

private:
    struct Watch {
        QString name;
        QPointer<QObject> receiver;
        std::function<void()> changed;
    };
    QList<Watch> watches;
};

// A suite's SetUpTestSuite calls openIndexes; each test then finds the caches
// through the suite's host, with the box closer as a net.
class IndexPanelsTest : public ::testing::Test {
protected:
    static void openIndexes(const QString& name, std::initializer_list<const char*> sql, const QStringList& caches)
    {
        testutil::ensureWidgetApp(testutil::kArabicLocale);
        connection = name;
        dir = new QTemporaryDir;
        makeFixtureDatabase(connection, *dir, sql);
        cacheHost = std::make_shared<FixtureCacheHost>(dir->path(), connection);
        host = new MapHost;
        for (const Ref<IndexCache>& c : createIndexCaches(cacheHost)) {
            if (caches.contains(c->getName())) {
                ASSERT_TRUE(c->init()) << c->getName().toStdString();
                host->caches.insert(c->getName(), c);
            }
        }
        ASSERT_EQ(host->caches.size(), caches.size());
    }
    static void TearDownTestSuite()
    {
        delete host;
        host = nullptr;
        cacheHost.reset();
        dropFixtureDatabase(connection);
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { armSlowCloser(); }
    void TearDown() override { testutil::disarmUiCloser(); }

    static inline QString connection;
    static inline QTemporaryDir* dir = nullptr;
    static inline std::shared_ptr<FixtureCacheHost> cacheHost;
    static inline MapHost* host = nullptr;
};
