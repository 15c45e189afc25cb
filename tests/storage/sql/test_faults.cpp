// Every fault at every call: queries, transactions and re-keys over the
// fault layer beneath the cipher VFS. After each fault the file must pass
// the integrity check and hold exactly what was committed.
#include "faultvfs.h"
#include "fixture.h"

#include "storage/db/database.h"
#include "storage/sql/ciphervfs.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

using namespace sqltest;
using faultvfs::Fault;

namespace {

using Rows = std::map<int, QString>;
const QByteArray kOldKey = "QKR";
const QByteArray kNewKey = "NEWKEY";
constexpr int kRows = 60;
const Fault kFaults[] = {Fault::ShortRead,  Fault::ShortWrite, Fault::ReadError,
                         Fault::WriteError, Fault::SyncError,  Fault::DiskFull};

int g_tried = 0; // over the whole program, for the summary

Rows initialRows()
{
    Rows rows;
    for (int i = 1; i <= kRows; ++i)
        rows[i] = bodyOf(i);
    return rows;
}

Rows readRows(sqlite3* db, int* rc)
{
    Rows rows;
    sqlite3_stmt* st = nullptr;
    *rc = sqlite3_prepare_v2(db, "SELECT id, body FROM t ORDER BY id", -1, &st, nullptr);
    if (*rc != SQLITE_OK)
        return rows;
    while ((*rc = sqlite3_step(st)) == SQLITE_ROW)
        rows[sqlite3_column_int(st, 0)] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    if (*rc == SQLITE_DONE)
        *rc = SQLITE_OK;
    sqlite3_finalize(st);
    return rows;
}

QString integrity(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    QString out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (out.isEmpty())
        out = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return out;
}

int exec(sqlite3* db, const QByteArray& sql)
{
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

// A transaction and what it does to the rows.
struct Change {
    QByteArray sql;
    void (*apply)(Rows&);
};

const Change kChanges[] = {
    {"INSERT INTO t(id, body) SELECT id + 1000, 'new ' || body FROM t WHERE id <= 15",
     [](Rows& r) {
         for (int i = 1; i <= 15; ++i)
             r[i + 1000] = QStringLiteral("new ") + bodyOf(i);
     }},
    {"UPDATE t SET body = 'changed ' || id WHERE id BETWEEN 20 AND 35",
     [](Rows& r) {
         for (int i = 20; i <= 35; ++i)
             r[i] = QStringLiteral("changed %1").arg(i);
     }},
    {"DELETE FROM t WHERE id BETWEEN 40 AND 55",
     [](Rows& r) {
         for (int i = 40; i <= 55; ++i)
             r.erase(i);
     }},
};

class Faults : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(faultvfs::installed());
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("db.bin");
        makePlainDatabase(path, kRows, 1024);
        sqlite3* db = openCipher(path);
        ASSERT_EQ(zvn::sql::sqlite3_rekey(db, kOldKey.constData(), kOldKey.size()), SQLITE_OK);
        ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
        pristine = readAll(path);
    }
    void TearDown() override { faultvfs::disarm(); }

    void restorePristine()
    {
        for (const char* suffix : {"-journal", "-zvnrekey", "-zvnnew", "-zvnplain"})
            QFile::remove(path + suffix);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(pristine), pristine.size());
    }

    // A fresh connection under key: the file is whole and holds one of the
    // states that the committed transactions allow.
    void expectSound(const QByteArray& key, const std::set<Rows>& allowed)
    {
        sqlite3* db = openCipher(path, key);
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(integrity(db), "ok");
        int rc = 0;
        const Rows rows = readRows(db, &rc);
        EXPECT_EQ(rc, SQLITE_OK);
        EXPECT_TRUE(allowed.count(rows)) << rows.size() << " rows, none of the committed states";
        EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
        for (const char* suffix : {"-zvnrekey", "-zvnnew", "-zvnplain"})
            EXPECT_FALSE(QFile::exists(path + suffix)) << suffix;
    }

    // Runs op with fault at call n = 1, 2, ... until the fault no longer
    // fires; op returns the key and the states allowed afterwards.
    template <class Op> void sweep(Fault fault, Op op)
    {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << faultvfs::name(fault) << " at call " << n);
            restorePristine();
            faultvfs::arm(fault, n);
            QByteArray key;
            std::set<Rows> allowed;
            op(&key, &allowed);
            const bool fired = faultvfs::fired();
            faultvfs::disarm();
            expectSound(key, allowed);
            if (!fired || HasFailure())
                break;
            ++g_tried;
            ++tried;
        }
    }

    QTemporaryDir dir;
    QString path;
    QByteArray pristine;
    int tried = 0;
};

TEST_F(Faults, Queries)
{
    for (Fault fault : kFaults) {
        sweep(fault, [this](QByteArray* key, std::set<Rows>* allowed) {
            *key = kOldKey;
            *allowed = {initialRows()};
            sqlite3* db = openCipher(path, kOldKey);
            if (!db)
                return;
            int rc = 0;
            scalar(db, "SELECT count(*) FROM t", &rc);
            scalar(db, "SELECT length(body) FROM t WHERE id = 7", &rc);
            const Rows rows = readRows(db, &rc);
            // A read that fails says so; one that succeeds is right.
            if (rc == SQLITE_OK) {
                EXPECT_EQ(rows, initialRows());
            }
            sqlite3_close(db);
        });
    }
    std::cout << "queries: " << tried << " faults tried\n";
}

TEST_F(Faults, Transactions)
{
    for (Fault fault : kFaults) {
        sweep(fault, [this](QByteArray* key, std::set<Rows>* allowed) {
            *key = kOldKey;
            *allowed = {initialRows()};
            sqlite3* db = openCipher(path, kOldKey);
            if (!db)
                return;
            exec(db, "PRAGMA cache_size=2"); // pages spill into the file mid-transaction
            for (const Change& change : kChanges) {
                const bool committed = exec(db, "BEGIN") == SQLITE_OK && exec(db, change.sql) == SQLITE_OK
                                       && exec(db, "COMMIT") == SQLITE_OK;
                std::set<Rows> next;
                for (Rows rows : *allowed) {
                    if (!committed) // failed: it may or may not have reached the disk
                        next.insert(rows);
                    change.apply(rows);
                    next.insert(rows);
                }
                if (!committed)
                    exec(db, "ROLLBACK");
                allowed->swap(next);
            }
            sqlite3_close(db);
        });
    }
    std::cout << "transactions: " << tried << " faults tried\n";
}

// A re-key that fails leaves the old key, one that succeeds the new; the
// connection goes on working either way and what it commits afterwards stays.
TEST_F(Faults, Rekey)
{
    for (Fault fault : kFaults) {
        sweep(fault, [this](QByteArray* key, std::set<Rows>* allowed) {
            *key = kOldKey;
            *allowed = {initialRows()};
            sqlite3* db = openCipher(path, kOldKey);
            if (!db)
                return;
            if (zvn::sql::sqlite3_rekey(db, kNewKey.constData(), kNewKey.size()) == SQLITE_OK)
                *key = kNewKey;
            EXPECT_EQ(zvn::sql::hasKey(db), true);
            Rows after = initialRows();
            kChanges[0].apply(after);
            const bool committed = exec(db, "BEGIN") == SQLITE_OK && exec(db, kChanges[0].sql) == SQLITE_OK
                                   && exec(db, "COMMIT") == SQLITE_OK;
            if (committed) {
                *allowed = {after};
            } else {
                exec(db, "ROLLBACK");
                allowed->insert(after);
            }
            sqlite3_close(db);
        });
    }
    std::cout << "re-key: " << tried << " faults tried\n";
}

// The first start's encipherment of a plain file, through the Qt driver:
// a failed one is redone by the next start, and nothing is lost.
TEST_F(Faults, EncipherPlainFile)
{
    makePlainDatabase(path, kRows, 1024);
    pristine = readAll(path);
    for (Fault fault : kFaults) {
        sweep(fault, [this](QByteArray* key, std::set<Rows>* allowed) {
            *key = kOldKey;
            *allowed = {initialRows()};
            zvn::Database::encipherPlainFile(path, QString::fromLatin1(kOldKey));
            faultvfs::disarm();
            // The next start: plain files are enciphered again.
            zvn::Database database(path, QString::fromLatin1(kOldKey));
            bool opened = false;
            {
                QSqlDatabase db = database.get(&opened);
                EXPECT_TRUE(opened);
                // A sync that failed is done again before the first write.
                EXPECT_TRUE(database.setProperty(QStringLiteral("opened"), QStringLiteral("1")));
                db.close();
            }
            QSqlDatabase::removeDatabase(zvn::Database::kConnectionName);
            EXPECT_FALSE(zvn::Database::isPlainFile(path));
        });
    }
    std::cout << "encipherment: " << tried << " faults tried\n";
}

class Summary : public testing::Environment {
public:
    void TearDown() override
    {
        if (g_tried)
            std::cout << "fault injection: " << g_tried << " faults tried\n";
    }
};
const auto* const g_summary = testing::AddGlobalTestEnvironment(new Summary);

} // namespace
