// zvn-tool lookup: what a typed name or word resolves to in one of the lookup
// caches of a data folder, as a query panel would resolve it. A missing cache
// file is built into the folder, as the viewer's start-up does.
#include "toolcommand.h"

#include "core/log.h"
#include "query/ngram/indexcaches.h"
#include "query/ngram/pcdindexcache.h"
#include "storage/db/database.h"
#include "storage/sql/sqlitedriver.h"

#include <QDir>
#include <QFileInfo>
#include <QRegExp>
#include <QSqlError>
#include <QTextStream>

namespace {

// Gives the caches their file paths and a database connection that is registered at the first
// request only. Log lines and database errors go to stderr, which keeps stdout for the matches.
class LookupHost : public IAppHost {
public:
    explicit LookupHost(const QString& folder) : folder(folder) {}
    ~LookupHost() override
    {
        // Without a request there is no connection to remove. No QSqlDatabase copy may be held
        // when removeDatabase runs, hence the temporary for close().
        if (added) {
            QSqlDatabase::database(connectionName(), false).close();
            QSqlDatabase::removeDatabase(connectionName());
        }
    }

    QString dataFile(const QString& name) const override { return folder + QLatin1Char('/') + name; }
    QSqlDatabase database() override
    {
        if (!added) {
            zvn::sql::registerSqliteDriver();
            QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()), connectionName());
            db.setDatabaseName(QDir(folder).filePath(QStringLiteral("6.bin")));
            added = true;
        }
        // Fetched unopened (false), because the open below has to pass the key itself. It is
        // repeated on later calls as long as the connection is not open.
        QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
        if (!db.isOpen()) {
            // A plain sample file is read as it is; the tool never enciphers it.
            const QString key = zvn::Database::isPlainFile(db.databaseName()) ? QString() : zvn::Database::key();
            if (!db.open(QString(), key))
                QTextStream(stderr) << "database: " << db.lastError().text() << "\n";
        }
        return db;
    }
    void writeLog(const QString& line) override { QTextStream(stderr) << "log: " << line << "\n"; }

private:
    static QString connectionName() { return QStringLiteral("zvn-tool-lookup"); }
    QString folder;
    bool added = false;
};

// Exit status 2 stands for wrong arguments or an unknown index, 1 for a cache that cannot be built
// or read and also for no match, 0 for at least one match.
int runLookup(const QStringList& args)
{
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    QTextStream err(stderr);
    err.setCodec("UTF-8");
    if (args.size() != 3 || !QFileInfo(args.at(0)).isDir()) {
        err << "usage: zvn-tool lookup DATAFOLDER INDEX \"text\"\n";
        return 2;
    }
    setLogFilePath(QDir(args.at(0)).filePath(QStringLiteral("zvn-tool.log")));
    auto host = std::make_shared<LookupHost>(args.at(0));

    Ref<IndexCache> cache;
    QStringList names;
    // The loop runs to its end even after a hit, so that the error message below can name every
    // index.
    for (const Ref<IndexCache>& c : createIndexCaches(host)) {
        names.append(c->getName());
        if (c->getName() == args.at(1))
            cache = c;
    }
    if (cache.isNull()) {
        err << "lookup: no index \"" << args.at(1) << "\"; the indexes are: " << names.join(QLatin1Char(' ')) << "\n";
        return 2;
    }
    if (!cache->init()) {
        err << "lookup: the " << cache->getName() << " cache could not be built\n";
        return 1;
    }

    // As a query panel does: runs of spaces become one.
    const QString typed = QString(args.at(2)).replace(QRegExp(QStringLiteral(" {2,}")), QStringLiteral(" "));
    // The search goes by the first field alone; value(0) gives an empty string where a cache has
    // no fields, instead of an out-of-range access.
    const QString field = cache->getFieldNames().value(0);
    QList<int> ids;
    QStringList matched;
    // This cache type also reports the text that matched for its ids. For the others matched stays
    // empty, and the listing below then adds no brackets.
    if (auto* pcd = dynamic_cast<PCDIndexCache*>(cache.get()))
        pcd->getIDs(typed, field, ids, matched);
    else
        ids = cache->getIDs(typed, field);
    // Asked after the lookup but before its result is used: a file that could not be read would
    // otherwise show up as "0 matches".
    if (!cache->isLoaded()) {
        err << "lookup: " << cache->getPath() << " could not be read\n";
        return 1;
    }

    const QStringList fields = cache->getFieldNames();
    for (int i = 0; i < ids.size(); ++i) {
        QStringList values;
        for (int f = 0; f < fields.size(); ++f)
            values.append(cache->getValue(ids.at(i), f));
        out << ids.at(i) << "\t" << values.join(QStringLiteral(" | "));
        // The matched text is added only where it differs from the first field: id 7 with first
        // field A, matched through B, ends in "(B)"; matched through A it gets no brackets.
        if (i < matched.size() && matched.at(i) != values.first())
            out << "\t(" << matched.at(i) << ")";
        out << "\n";
    }
    out << ids.size() << (ids.size() == 1 ? " match" : " matches") << " in " << cache->getName() << "\n";
    return ids.isEmpty() ? 1 : 0;
}

} // namespace

ZVN_TOOL_COMMAND("lookup", "DATAFOLDER INDEX \"text\"", runLookup);
