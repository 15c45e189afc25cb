/*
 * Gives each thread its own connection to one enciphered SQLite file. Both routes of get() pass
 * through prepareFile(), which enciphers a plain file once and leaves its sync to a separate
 * thread. The owner thread uses a connection of fixed name; other threads get uniquely named ones,
 * recorded in ThreadConnections and released when the thread ends or the Database is destroyed.
 * The property methods work on whatever connection get() returns.
 */
#include "storage/db/database.h"

#include "core/log.h"
#include "storage/sql/ciphervfs.h"
#include "storage/sql/sqlitedriver.h"

#include <QAtomicInt>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadStorage>

#include <sqlite3.h>

namespace zvn {

const char* const Database::kConnectionName = "Velmora";
const char* const Database::kDriverName = "XQSQLITE";
const char* const Database::kBuiltInKey = "QKR";

namespace {

const char kOpenFailed[] = "failed to open database.";
const char kEncipherFailed[] = "failed to encrypt database.";

// Only has to yield distinct numbers; no other data is ordered by it, so a relaxed increment is
// enough.
QAtomicInt g_connectionSerial;

QString uniqueConnectionName(const char* purpose)
{
    return QStringLiteral("%1-%2-%3")
        .arg(QLatin1String(Database::kConnectionName), QLatin1String(purpose))
        .arg(g_connectionSerial.fetchAndAddRelaxed(1) + 1);
}

} // namespace

// Maps each thread's handle to its connection name. It is held by a shared pointer, apart from the
// Database, so that an ending thread can tell through a weak pointer whether it still exists.
struct Database::ThreadConnections {
    QMutex mutex;
    QHash<Qt::HANDLE, QString> names;

    // Closes the connection as it goes. No lookup: the database object may
    // outlive a thread's use of it only when that thread still runs, and a
    // lookup from another thread is refused.
    static void remove(const QString& name) { QSqlDatabase::removeDatabase(name); }

    void release(Qt::HANDLE thread)
    {
        QString name;
        {
            // The lock covers only the map; closing the connection happens outside it and holds up
            // no other thread. An unknown thread yields an empty name and nothing is removed.
            QMutexLocker lock(&mutex);
            name = names.take(thread);
        }
        if (!name.isEmpty())
            remove(name);
    }

    void releaseAll()
    {
        QHash<Qt::HANDLE, QString> all;
        {
            QMutexLocker lock(&mutex);
            // Leaves the map empty, so a thread that ends afterwards finds no name and does not
            // remove its connection a second time.
            all.swap(names);
        }
        for (const QString& name : qAsConst(all))
            remove(name);
    }
};

namespace {

// Every database whose connection this thread holds, released when the thread
// ends: Qt deletes a thread's storage as it finishes, before a wait() on it
// returns (pool threads, Qt threads and adopted ones alike).
struct HeldByThread {
    // Runs in step with `releasers`: the same index in both belongs to one database.
    std::vector<std::weak_ptr<void>> held;
    std::vector<void (*)(const std::shared_ptr<void>&)> releasers;
    ~HeldByThread()
    {
        // lock() keeps the connection map alive during the release. It gives null once the
        // Database and its map are gone, and then the destructor has already released the
        // connections.
        for (size_t i = 0; i < held.size(); ++i)
            if (std::shared_ptr<void> owner = held[i].lock())
                releasers[i](owner);
    }
};

HeldByThread& heldByThisThread()
{
    // Never destroyed before the threads that use it: it lives to the end.
    static QThreadStorage<HeldByThread*> held;
    // The thread storage takes ownership of the object and deletes it at thread end, which runs
    // the releases.
    if (!held.hasLocalData())
        held.setLocalData(new HeldByThread);
    return *held.localData();
}

} // namespace

QString Database::key()
{
    const QByteArray fromEnvironment = qgetenv("ZVN_DB_KEY");
    return fromEnvironment.isEmpty() ? QString::fromLatin1(kBuiltInKey) : QString::fromLocal8Bit(fromEnvironment);
}

// The constructing thread becomes the owner that get() compares with. The driver is registered
// here because addDatabase() later asks for it by name.
Database::Database(const QString& filePath, const QString& key)
    : m_path(filePath), m_key(key), m_ownerThread(QThread::currentThread()),
      m_threadConnections(std::make_shared<ThreadConnections>())
{
    sql::registerSqliteDriver();
}

Database::~Database()
{
    // The settler has to be joined before its std::thread member is destroyed, as destroying a
    // joinable one terminates the program.
    waitUntilDurable();
    m_threadConnections->releaseAll();
}

bool Database::isPlainFile(const QString& path)
{
    // Comes before the header is read, so the answer describes the file as the recovery left it;
    // this test may therefore change the file.
    sql::recoverInterruptedRekey(path.toUtf8().constData());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The size is given because the header ends in a zero byte: 15 characters and the zero make
    // 16. A shorter file compares unequal.
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// With settleLater set, success does not yet mean that the new file is synced: the caller still
// has to run settleEncipherment(), as prepareFile() does.
bool Database::encipherPlainFile(const QString& path, const QString& key, QString* error, bool settleLater)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (key.isEmpty())
        return fail(QStringLiteral("empty key"));
    if (!isPlainFile(path))
        return fail(QStringLiteral("not a plain SQLite database: %1").arg(path));
    // The key's bytes as the driver passes them.
    const QByteArray bytes = key.toLatin1();
    const int rc =
        sql::encipherPlainDatabase(QFile::encodeName(path).constData(), bytes.constData(), bytes.size(), settleLater);
    if (rc != SQLITE_OK)
        return fail(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errstr(rc))).arg(rc));
    return true;
}

void Database::waitUntilDurable()
{
    // The lock makes the test and the join one step, so two callers cannot both join. With no
    // settler started, or one already joined, this returns at once.
    QMutexLocker lock(&m_settlerLock);
    if (m_settler.joinable())
        m_settler.join();
}

Database::Prepared Database::prepareFile()
{
    // Held throughout the encipherment, so other threads wait for its result instead of starting
    // their own. Success and failure are remembered, but a missing file is not, so the next call
    // looks for it again.
    QMutexLocker lock(&m_prepareLock);
    if (m_prepared)
        return Prepared::Ready;
    if (m_prepareFailed)
        return Prepared::FailedBefore;
    if (!QFileInfo::exists(m_path))
        return Prepared::Missing;
    if (isPlainFile(m_path)) {
        QString error;
        // The new file's sync runs beside the start-up; a write waits for it.
        if (!encipherPlainFile(m_path, m_key, &error, true)) {
            qDebug() << "encipherment failed:" << error;
            m_prepareFailed = true;
            return Prepared::FailedNow;
        }
        const QByteArray path = QFile::encodeName(m_path);
        // Taken while m_prepareLock is held; code that needs both locks has to keep this order to
        // avoid a deadlock. The thread works on its own copy of the path and touches no member.
        QMutexLocker settlerLock(&m_settlerLock);
        m_settler = std::thread([path]() {
            const int rc = sql::settleEncipherment(path.constData());
            if (rc != SQLITE_OK)
                qDebug() << "the enciphered database could not be synced:" << rc;
        });
    }
    m_prepared = true;
    return Prepared::Ready;
}

bool Database::openWithKey(QSqlDatabase& db)
{
    if (db.isOpen())
        return true;
    // Opening a missing file would create an empty one and take it as ours.
    if (!QFileInfo::exists(m_path) || !db.open(QString(), m_key)) {
        writeLog(QLatin1String(kOpenFailed));
        return false;
    }
    return true;
}

QSqlDatabase Database::get(bool* opened)
{
    if (opened)
        *opened = false;
    // Qt allows a connection to be used only in the thread that created it, so other threads
    // cannot share the fixed name.
    if (QThread::currentThread() != m_ownerThread)
        return threadConnection(opened);

    // False keeps the lookup from opening the connection, which has to wait until prepareFile()
    // has run and openWithKey() supplies the key.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnectionName), false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QLatin1String(kDriverName), QLatin1String(kConnectionName));
        db.setDatabaseName(m_path);
        qDebug() << m_path;
        if (!db.isValid())
            return QSqlDatabase();
    }
    switch (prepareFile()) {
    case Prepared::FailedNow:
        writeLog(QLatin1String(kEncipherFailed));
        return QSqlDatabase();
    case Prepared::Missing:
        writeLog(QLatin1String(kOpenFailed));
        // Valid but closed, unlike the result of threadConnection() for a missing file; isValid()
        // alone does not tell that the database is open.
        return db;
    // Takes FailedBefore as well as Ready, so a failed encipherment is logged once and later calls
    // go on to try the open.
    default:
        break;
    }
    const bool isOpen = openWithKey(db);
    if (opened)
        *opened = isOpen;
    return db;
}

QSqlDatabase Database::threadConnection(bool* opened)
{
    switch (prepareFile()) {
    case Prepared::FailedNow:
        writeLog(QLatin1String(kEncipherFailed));
        return QSqlDatabase();
    case Prepared::Missing:
        writeLog(QLatin1String(kOpenFailed));
        return QSqlDatabase();
    default:
        break;
    }
    const Qt::HANDLE self = QThread::currentThreadId();
    QString name;
    {
        // Held until the connection is added, so releaseAll() cannot take the name before there is
        // a connection to remove.
        QMutexLocker lock(&m_threadConnections->mutex);
        name = m_threadConnections->names.value(self);
        if (name.isEmpty()) {
            name = uniqueConnectionName("thread");
            m_threadConnections->names.insert(self, name);
            HeldByThread& t_held = heldByThisThread();
            // Forgets databases that are gone, so a long-lived thread does not pile up entries.
            // Going backwards keeps an erase from shifting the indexes still to be visited.
            for (size_t i = t_held.held.size(); i-- > 0;) {
                if (t_held.held[i].expired()) {
                    t_held.held.erase(t_held.held.begin() + long(i));
                    t_held.releasers.erase(t_held.releasers.begin() + long(i));
                }
            }
            t_held.held.push_back(std::weak_ptr<void>(m_threadConnections));
            // HeldByThread knows the owner only as void, so this function restores the type. It
            // captures nothing, which lets it be stored as a plain function pointer.
            t_held.releasers.push_back([](const std::shared_ptr<void>& owner) {
                static_cast<ThreadConnections*>(owner.get())->release(QThread::currentThreadId());
            });
            QSqlDatabase added = QSqlDatabase::addDatabase(QLatin1String(kDriverName), name);
            added.setDatabaseName(m_path);
        }
    }
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isValid())
        return QSqlDatabase();
    const bool isOpen = openWithKey(db);
    if (opened)
        *opened = isOpen;
    return db;
}

// Closes the calling thread's connection even if it was open before the call; the next get() opens
// it again.
bool Database::check()
{
    bool opened = false;
    QSqlDatabase db = get(&opened);
    if (opened)
        db.close();
    return opened;
}

bool Database::setProperty(const QString& name, const QString& value)
{
    return setProperties({qMakePair(name, value)});
}

bool Database::setProperties(const QList<QPair<QString, QString>>& properties)
{
    QSqlDatabase db = get();
    // Starting the transaction also fails on a closed connection, which isValid() lets through.
    // From here on either all properties are stored or none.
    if (!db.isValid() || !db.transaction())
        return false;
    for (const auto& property : properties) {
        QSqlQuery count(db);
        count.prepare(QStringLiteral("select count(*) from dtProperties where name = ?"));
        count.addBindValue(property.first);
        if (!count.exec() || !count.next()) {
            db.rollback();
            return false;
        }
        // Decides between update and insert. A name listed twice ends with its last value: ("a",
        // "1"), ("a", "2") inserts "1", then finds that row and updates it to "2".
        const bool exists = count.value(0).toLongLong() != 0;
        // Ends the select so that it is no longer active during the write and the commit.
        count.finish();
        QSqlQuery write(db);
        if (exists) {
            write.prepare(QStringLiteral("update dtProperties set value = ? where name = ?"));
            write.addBindValue(property.second);
            write.addBindValue(property.first);
        } else {
            write.prepare(QStringLiteral("insert into dtProperties ([name], [value]) values (?, ?)"));
            write.addBindValue(property.first);
            write.addBindValue(property.second);
        }
        if (!write.exec()) {
            db.rollback();
            return false;
        }
    }
    if (db.commit())
        return true;
    // A failed commit can leave the transaction open, which would make the next transaction()
    // fail.
    db.rollback();
    return false;
}

// A missing name, a failed query and a closed database all give a null string, so the caller
// cannot tell them apart.
QString Database::property(const QString& name)
{
    QSqlDatabase db = get();
    if (!db.isValid())
        return QString();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select value from dtProperties where name = ?"));
    query.addBindValue(name);
    if (!query.exec() || !query.next())
        return QString();
    return query.value(0).toString();
}

} // namespace zvn
