/*
 * Makes plain SQLite databases with predictable rows, opens databases through the cipher VFS, and
 * reads back whole files or single numbers. bodyOf() ties writing to checking: makePlainDatabase()
 * stores its text and a test can compute it again from the row id. A global test environment
 * supplies the Qt application object while the tests run.
 */
#include "fixture.h"

#include "storage/sql/ciphervfs.h"

#include <QFile>
#include <gtest/gtest.h>

namespace sqltest {

// The number goes in before the repeat, so all 8 copies carry it and rows differ throughout.
QString bodyOf(int i)
{
    return QStringLiteral("إنما الأعمال بالنيات %1 ").arg(i).repeated(8);
}

void makePlainDatabase(const QString& path, int rows, int pageSize)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    // The page size must be set before the first table is created, as it is fixed once the file
    // has content.
    const QByteArray pragma = "PRAGMA page_size=" + QByteArray::number(pageSize);
    ASSERT_EQ(sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT);"
                           "CREATE TABLE dtProperties(name TEXT, value TEXT);"
                           "BEGIN;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t(id, body) VALUES(?, ?)", -1, &st, nullptr), SQLITE_OK);
    for (int i = 1; i <= rows; ++i) {
        const QByteArray body = bodyOf(i).toUtf8();
        sqlite3_bind_int(st, 1, i);
        // SQLITE_TRANSIENT makes SQLite copy the text, since body is gone after this pass of the
        // loop.
        sqlite3_bind_text(st, 2, body.constData(), body.size(), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

sqlite3* openCipher(const QString& path, const QByteArray& key)
{
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, zvn::sql::cipherVfsName());
    if (rc != SQLITE_OK) {
        // SQLite can hand out a handle even when the open fails, and it must still be closed.
        sqlite3_close(db);
        return nullptr;
    }
    // A wrong key goes unnoticed here; the first query reports it as SQLITE_NOTADB.
    if (!key.isEmpty())
        zvn::sql::sqlite3_key(db, key.constData(), key.size());
    return db;
}

long long scalar(sqlite3* db, const char* sql, int* rc)
{
    sqlite3_stmt* st = nullptr;
    int code = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    long long value = -1;
    if (code == SQLITE_OK) {
        // A statement without rows ends in SQLITE_DONE, which reaches *rc while the value stays
        // -1.
        code = sqlite3_step(st);
        if (code == SQLITE_ROW) {
            value = sqlite3_column_int64(st, 0);
            code = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    if (rc)
        *rc = code;
    return value;
}

} // namespace sqltest

#include <QCoreApplication>

namespace {

// Qt's SQL layer wants an application object.
class AppEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // QCoreApplication keeps references to argc and argv, so they must outlive this call.
        static int argc = 1;
        static char name[] = "storage_sql_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app = new QCoreApplication(argc, argv);
    }
    void TearDown() override
    {
        delete app;
        app = nullptr;
    }
    QCoreApplication* app = nullptr;
};

// GoogleTest takes ownership of the environment and deletes it.
testing::Environment* const g_appEnvironment = testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace
