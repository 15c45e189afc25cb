// zvn-tool index: the indexer of a data folder, read from "5.bin" or built from
// the database (and then saved), listed with the size of every entity and relation.
#include "toolcommand.h"

#include "core/log.h"
#include "query/engine/catalogue.h"
#include "query/engine/indexerfile.h"
#include "storage/db/database.h"
#include "storage/sql/sqlitedriver.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>
#include <QTextStream>

namespace {

// Lends the catalogue loader the data folder, its database and a log. The count of database
// requests it keeps is how runIndex tells an index read from the file from one built by SQL.
class ToolHost : public ICatalogueHost {
public:
    ToolHost(const QString& folder, QTextStream& out) : m_folder(folder), m_out(out) {}
    ~ToolHost() override
    {
        // m_opened is set once the connection is registered, so a run without SQL has nothing to
        // remove here. The handle for close() is a temporary: Qt wants no QSqlDatabase copy of the
        // connection alive at removeDatabase.
        if (m_opened) {
            QSqlDatabase::database(name(), false).close();
            QSqlDatabase::removeDatabase(name());
        }
    }

    QSqlDatabase database() override
    {
        // One connection, the calling thread's: the builds' workers get none
        // and leave their statements to this thread.
        if (QThread::currentThread() != m_thread)
            return QSqlDatabase();
        // Counted only past the thread check, so one thread alone touches the counter and it needs
        // no lock.
        ++databaseRequests;
        if (!m_opened) {
            zvn::sql::registerSqliteDriver();
            QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()), name());
            db.setDatabaseName(dataFile(QStringLiteral("6.bin")));
            m_opened = true;
        }
        // The false stops Qt from opening the connection by itself without the key. A failed open
        // is tried again at the next request, since isOpen() is tested on each call.
        QSqlDatabase db = QSqlDatabase::database(name(), false);
        if (!db.isOpen()) {
            // A plain sample file is read as it is; the tool never enciphers it.
            const QString key = zvn::Database::isPlainFile(db.databaseName()) ? QString() : zvn::Database::key();
            if (!db.open(QString(), key))
                m_out << "database: " << db.lastError().text() << "\n";
        }
        return db;
    }
    QString dataFile(const QString& file) const override { return QDir(m_folder).filePath(file); }
    void indexProgress(qint32) override {}
    void progress(const QString&, qint32, qint32) override {}
    void writeLog(const QString& line) override { m_out << "log: " << QString(line).replace("\r\n", " | ") << "\n"; }

    int databaseRequests = 0;
    // Taken at construction, so the host must be made on the thread that is to run the SQL.
    QThread* m_thread = QThread::currentThread();

private:
    static QString name() { return QStringLiteral("zvn-tool-index"); }
    QString m_folder;
    // Only a reference: the stream must outlive the host. runIndex declares it first, so it is
    // destroyed last.
    QTextStream& m_out;
    bool m_opened = false;
};

// Exit status 2 is a usage error, 1 a failed build or save, and 0 a printed listing, even of an
// incomplete indexer.
int runIndex(const QStringList& args)
{
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    if (args.size() != 1 || !QFileInfo(args.at(0)).isDir()) {
        QTextStream(stderr) << "usage: zvn-tool index DATAFOLDER\n";
        return 2;
    }
    setLogFilePath(QDir(args.at(0)).filePath(QStringLiteral("zvn-tool.log")));
    ToolHost host(args.at(0), out);
    CatalogueNames names;
    CatalogueSql sql;
    initQueries(names, sql);
    Ref<Indexer> indexer;
    const QString path = host.dataFile(QStringLiteral("5.bin"));
    if (!loadIndexer(host, names, sql, indexer)) {
        out << "index: the indexer could not be built\n";
        return 1;
    }
    // Must be tested after loadIndexer: zero requests means that no SQL was needed, while a single
    // one already counts as a build. An incomplete build is still listed below but not saved, so
    // the file does not take on its gaps.
    if (host.databaseRequests == 0) {
        out << "read " << path << "; no catalogue SQL run\n";
    } else if (!indexer->isComplete()) {
        out << "built from the database; incomplete, " << path << " not written\n";
    } else {
        QString error;
        if (!saveIndexerFile(indexer, path, &error)) {
            out << "built from the database; " << path << " not written: " << error << "\n";
            return 1;
        }
        out << "built from the database; " << path << " written\n";
    }

    for (auto it = indexer->entityNames.constBegin(); it != indexer->entityNames.constEnd(); ++it) {
        const Ref<Entity> e = indexer->getEntity(it.value());
        out << "entity " << e->number << " " << e->name << " " << e->elementCount() << "\n";
    }
    for (auto it = indexer->relationNames.constBegin(); it != indexer->relationNames.constEnd(); ++it) {
        const Ref<Relation> r = indexer->getRelation(it.value());
        out << "relation " << r->number << " \"" << r->name << "\" " << r->first->name << "->" << r->second->name
            << " rows " << r->firstIds.size() << " targets " << r->targets.size() << "\n";
    }
    return 0;
}

} // namespace

ZVN_TOOL_COMMAND("index", "DATAFOLDER", runIndex);
