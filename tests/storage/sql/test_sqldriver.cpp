// The XQSQLITE driver through Qt's SQL API.
#include "fixture.h"

#include "storage/sql/ciphervfs.h"
#include "storage/sql/sqlitedriver.h"

#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sqltest;
using zvn::sql::QSQLiteDriver;

namespace {

class Driver : public testing::Test {
protected:
    void SetUp() override
    {
        zvn::sql::registerSqliteDriver();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("db.bin");
    }
    void TearDown() override
    {
        for (const QString& name : names) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }

    QSqlDatabase connection(const QString& file, const QString& options = QString())
    {
        const QString name = QStringLiteral("driver-test-%1").arg(names.size());
        names.append(name);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("XQSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(options);
        return db;
    }

    // Whether the file opens with exactly this key (empty: plain).
    bool opensWith(const QString& key)
    {
        QSqlDatabase db = connection(path);
        const bool ok = db.open(QString(), key);
        db.close();
        return ok;
    }

    QSqlDatabase openScratch()
    {
        QSqlDatabase db = connection(path);
        EXPECT_TRUE(db.open());
        return db;
    }

    QTemporaryDir dir;
    QString path;
    QStringList names;
};

} // namespace

TEST_F(Driver, ConnectOptions)
{
    struct Case {
        const char* options;
        int timeout;
        const char* keyAfter;
    };
    const Case cases[] = {
        {"QSQLITE_BUSY_TIMEOUT=2000", 2000, ""},
        {" QSQLITE_BUSY_TIMEOUT = 2000 ", 2000, ""},
        {"QSQLITE_BUSY_TIMEOUT=2000;newPassword=ABC", 5000, "ABC"},
        {"QSQLITE_BUSY_TIMEOUT=abc", 5000, ""},
        {"", 5000, ""},
        {"newPassword=", 5000, ""},
        {"newPassword", 5000, ""},
        {"newPassword = ABC", 5000, ""},
        {"newPassword=ABC;newPassword=XYZ;", 5000, "XYZ"},
        {"newPassword=AB=CD", 5000, "AB"},
        {";;newPassword=QKR;", 5000, "QKR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        makePlainDatabase(path, 3);
        QSqlDatabase db = connection(path, QString::fromLatin1(c.options));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        EXPECT_EQ(static_cast<QSQLiteDriver*>(db.driver())->busyTimeout(), c.timeout);
        db.close();
        const QString key = QString::fromLatin1(c.keyAfter);
        EXPECT_EQ(!key.isEmpty(), !readAll(path).startsWith("SQLite format 3"));
        EXPECT_TRUE(opensWith(key));
    }
}

TEST_F(Driver, OpenFailures)
{
    QSqlDatabase unnamed = connection(QString());
    EXPECT_FALSE(unnamed.open());
    EXPECT_FALSE(unnamed.lastError().isValid());

    // A missing file is created.
    QSqlDatabase fresh = connection(dir.filePath("new.bin"));
    EXPECT_TRUE(fresh.open());
    EXPECT_TRUE(QFile::exists(dir.filePath("new.bin")));
    fresh.close();

    // A wrong key, or none, on an enciphered file fails at open.
    makePlainDatabase(path, 3);
    QSqlDatabase encipher = connection(path, "newPassword=QKR");
    ASSERT_TRUE(encipher.open());
    encipher.close();
    for (const char* key : {"QKS", ""}) {
        SCOPED_TRACE(key);
        QSqlDatabase db = connection(path);
        EXPECT_FALSE(db.open(QString(), QString::fromLatin1(key)));
        EXPECT_FALSE(db.isOpen());
        EXPECT_TRUE(db.isOpenError());
        EXPECT_EQ(db.lastError().driverText(), "Error opening database");
        EXPECT_EQ(db.lastError().type(), QSqlError::ConnectionError);
        EXPECT_EQ(db.lastError().nativeErrorCode(), QString::number(SQLITE_NOTADB));
    }
    // A failed open is forgotten by the next one.
    QSqlDatabase db = connection(path);
    EXPECT_FALSE(db.open(QString(), "bad"));
    EXPECT_TRUE(db.open(QString(), "QKR"));
    EXPECT_FALSE(db.isOpenError());
}

TEST_F(Driver, StatementKinds)
{
    QSqlDatabase db = openScratch();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE k(id INTEGER PRIMARY KEY, name VARCHAR)"));
    EXPECT_FALSE(q.isSelect());
    ASSERT_TRUE(q.exec("INSERT INTO k(name) VALUES('a')"));
    EXPECT_FALSE(q.isSelect());
    EXPECT_TRUE(q.record().isEmpty());
    EXPECT_EQ(q.numRowsAffected(), 1);
    EXPECT_EQ(q.lastInsertId(), QVariant(qlonglong(1)));

    ASSERT_TRUE(q.exec("SELECT id, name FROM k WHERE id > 5"));
    EXPECT_TRUE(q.isSelect());
    EXPECT_FALSE(q.next());
    const QSqlRecord rec = q.record();
    ASSERT_EQ(rec.count(), 2);
    EXPECT_EQ(rec.field(0).typeID(), -1);
    EXPECT_EQ(rec.field(1).typeID(), -1);
    EXPECT_EQ(rec.field(0).type(), QVariant::Int);

    ASSERT_TRUE(q.exec("SELECT id, name FROM k"));
    EXPECT_EQ(q.size(), -1);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.record().field(0).typeID(), SQLITE_INTEGER);
    EXPECT_EQ(q.value(1).toString(), "a");
}

TEST_F(Driver, BoundValuesAndStoredTypes)
{
    QSqlDatabase db = openScratch();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE v(x)"));
    struct Case {
        QVariant in;
        const char* storedType;
        QVariant out;
    };
    const Case cases[] = {
        {QVariant(42), "integer", QVariant(qlonglong(42))},
        {QVariant(qlonglong(1) << 40), "integer", QVariant(qlonglong(1) << 40)},
        {QVariant(uint(4000000000u)), "integer", QVariant(qlonglong(4000000000LL))},
        {QVariant(QStringLiteral("نص")), "text", QVariant(QStringLiteral("نص"))},
        {QVariant(QString(QLatin1String("a\0b", 3))), "text", QVariant(QString(QLatin1String("a\0b", 3)))},
        {QVariant(QStringLiteral("")), "text", QVariant(QStringLiteral(""))},
        {QVariant(QByteArray("\0\1\2", 3)), "blob", QVariant(QByteArray("\0\1\2", 3))},
        {QVariant(true), "text", QVariant(QStringLiteral("true"))},
        {QVariant(QDate(2010, 1, 2)), "text", QVariant(QStringLiteral("2010-01-02"))},
        {QVariant(QVariant::Int), "null", QVariant(QVariant::String)},
        {QVariant(QString()), "null", QVariant(QVariant::String)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toString().toStdString() + " / " + c.storedType);
        ASSERT_TRUE(q.exec("DELETE FROM v"));
        ASSERT_TRUE(q.prepare("INSERT INTO v(x) VALUES(?)"));
        q.addBindValue(c.in);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec("SELECT typeof(x), x FROM v"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QString::fromLatin1(c.storedType));
        EXPECT_EQ(q.value(1).type(), c.out.type());
        EXPECT_EQ(q.value(1).isNull(), c.out.isNull());
        if (!c.out.isNull()) {
            EXPECT_EQ(q.value(1), c.out);
        }
    }
}

// Stored text comes back unit for unit: a leading U+FEFF is part of the text,
// not a byte-order mark to drop.
TEST_F(Driver, StoredTextComesBackUnitForUnit)
{
    QSqlDatabase db = openScratch();
    QSqlQuery q(db);
    struct Case {
        const char* sql;
        QString expected;
    };
    const Case cases[] = {
        {"SELECT char(65279, 1606, 1589)", QChar(0xFEFF) + QStringLiteral("نص")},
        {"SELECT char(97, 65279, 98)", QStringLiteral("a") + QChar(0xFEFF) + QStringLiteral("b")},
        {"SELECT char(128214)", QString::fromUcs4(U"\U0001F4D6")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(q.exec(QString::fromLatin1(c.sql))) << c.sql;
        ASSERT_TRUE(q.next()) << c.sql;
        EXPECT_EQ(q.value(0).type(), QVariant::String) << c.sql;
        EXPECT_EQ(q.value(0).toString(), c.expected) << c.sql;
    }
}

TEST_F(Driver, FloatsFollowPrecisionPolicy)
{
    QSqlDatabase db = openScratch();
    struct Case {
        QSql::NumericalPrecisionPolicy policy;
        QVariant expected;
    };
    const Case cases[] = {
        {QSql::HighPrecision, QVariant(QStringLiteral("2.5"))},
        {QSql::LowPrecisionDouble, QVariant(2.5)},
        {QSql::LowPrecisionInt32, QVariant(2)},
        {QSql::LowPrecisionInt64, QVariant(qlonglong(2))},
    };
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT 2.5"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0), QVariant(QStringLiteral("2.5"))) << "the initial policy";
    }
    for (const Case& c : cases) {
        QSqlQuery q(db);
        q.setNumericalPrecisionPolicy(c.policy);
        ASSERT_TRUE(q.exec("SELECT 2.5"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).type(), c.expected.type()) << c.policy;
        EXPECT_EQ(q.value(0), c.expected) << c.policy;
    }
}

TEST_F(Driver, ColumnDescriptions)
{
    QSqlDatabase db = openScratch();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE d(a INTEGER, b int, c NUMERIC(10,2), e VARCHAR, f BLOB, g DOUBLE, h, i FLOAT)"));
    ASSERT_TRUE(q.exec("SELECT a, b, c, e, f, g, h, i, a AS \"x.y\" FROM d"));
    const QSqlRecord rec = q.record();
    const QVariant::Type expected[] = {QVariant::Int,    QVariant::Int,       QVariant::Double,
                                       QVariant::String, QVariant::ByteArray, QVariant::Double,
                                       QVariant::String, QVariant::Double,    QVariant::Int};
    ASSERT_EQ(rec.count(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(rec.field(i).type(), expected[i]) << rec.fieldName(i).toStdString();
    EXPECT_EQ(rec.fieldName(8), "y");
}

TEST_F(Driver, TableInformation)
{
    QSqlDatabase db = openScratch();
    QSqlQuery q(db);
    ASSERT_TRUE(
        q.exec("CREATE TABLE dtText(TextNumber INTEGER PRIMARY KEY, Body TEXT NOT NULL DEFAULT 'x', n NUMERIC)"));
    ASSERT_TRUE(q.exec("CREATE TABLE two(a int, b text, PRIMARY KEY(a, b))"));
    ASSERT_TRUE(q.exec("CREATE VIEW vw AS SELECT * FROM two"));
    ASSERT_TRUE(q.exec("CREATE TEMP TABLE tmp(z)"));

    EXPECT_EQ(db.tables(QSql::Tables), QStringList({"dtText", "two", "tmp"}));
    EXPECT_EQ(db.tables(QSql::Views), QStringList({"vw"}));
    EXPECT_EQ(db.tables(QSql::AllTables), QStringList({"dtText", "two", "vw", "tmp", "sqlite_master"}));

    for (const QString& name : {QStringLiteral("dtText"), QStringLiteral("main.dtText")}) {
        const QSqlRecord rec = db.record(name);
        ASSERT_EQ(rec.count(), 3) << name.toStdString();
        EXPECT_EQ(rec.field(0).name(), "TextNumber");
        EXPECT_EQ(rec.field(0).type(), QVariant::Int);
        EXPECT_TRUE(rec.field(0).isAutoValue());
        EXPECT_EQ(rec.field(1).requiredStatus(), QSqlField::Required);
        EXPECT_EQ(rec.field(1).defaultValue().toString(), "'x'");
        EXPECT_EQ(rec.field(2).type(), QVariant::Double);
    }
    EXPECT_TRUE(db.record("other.dtText").isEmpty());
    // A name holding a quote stays a name.
    EXPECT_TRUE(db.record("dtText') UNION SELECT 1,2,3,4,5,6 --").isEmpty());

    const QSqlIndex key = db.primaryIndex("two");
    ASSERT_EQ(key.count(), 2);
    EXPECT_EQ(key.fieldName(0), "a");
    EXPECT_FALSE(key.field(0).isAutoValue());
    EXPECT_EQ(db.primaryIndex("dtText").count(), 1);
}

TEST_F(Driver, EscapeIdentifier)
{
    QSqlDatabase db = openScratch();
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"", ""},           {"abc", "\"abc\""},           {"a\"b", "\"a\"\"b\""},
                          {"\"q\"", "\"q\""}, {"main.t", "\"main\".\"t\""}, {"x\"", "x\""}};
    for (const Case& c : cases)
        EXPECT_EQ(db.driver()->escapeIdentifier(c.in, QSqlDriver::TableName), QString::fromLatin1(c.out)) << c.in;
}

TEST_F(Driver, Transactions)
{
    QSqlDatabase db = openScratch();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE r(x)"));
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(q.exec("INSERT INTO r VALUES(1)"));
    ASSERT_TRUE(db.rollback());
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(q.exec("INSERT INTO r VALUES(2)"));
    ASSERT_TRUE(db.commit());
    ASSERT_TRUE(q.exec("SELECT group_concat(x) FROM r"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "2");
    q.finish();

    EXPECT_FALSE(db.commit());
    EXPECT_EQ(db.lastError().driverText(), "Unable to commit transaction");
    EXPECT_EQ(db.lastError().type(), QSqlError::TransactionError);
    db.close();
    EXPECT_FALSE(db.driver()->beginTransaction());
}

TEST_F(Driver, StatementErrors)
{
    QSqlDatabase db = openScratch();
    QSqlQuery q(db);
    EXPECT_FALSE(q.exec("SELEC nothing"));
    EXPECT_EQ(q.lastError().driverText(), "Unable to execute statement");
    EXPECT_EQ(q.lastError().type(), QSqlError::StatementError);
    EXPECT_EQ(q.lastError().nativeErrorCode(), QString::number(SQLITE_ERROR));

    ASSERT_TRUE(q.prepare("SELECT ?, ?"));
    q.addBindValue(1);
    EXPECT_FALSE(q.exec());
    EXPECT_EQ(q.lastError().driverText(), "Parameter count mismatch");

    ASSERT_TRUE(q.exec("CREATE TABLE u(x UNIQUE)"));
    ASSERT_TRUE(q.exec("INSERT INTO u VALUES(1)"));
    EXPECT_FALSE(q.exec("INSERT INTO u VALUES(1)"));
    EXPECT_EQ(q.lastError().driverText(), "Unable to fetch row");
    EXPECT_EQ(q.lastError().nativeErrorCode(), QString::number(SQLITE_CONSTRAINT));
}

TEST_F(Driver, RowCacheNavigation)
{
    QSqlDatabase db = openScratch();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE n(x)"));
    ASSERT_TRUE(q.exec("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 300) "
                       "INSERT INTO n SELECT i FROM c"));
    ASSERT_TRUE(q.exec("SELECT x FROM n ORDER BY x"));
    ASSERT_TRUE(q.seek(149));
    EXPECT_EQ(q.value(0).toInt(), 150);
    ASSERT_TRUE(q.previous());
    EXPECT_EQ(q.value(0).toInt(), 149);
    ASSERT_TRUE(q.last());
    EXPECT_EQ(q.at(), 299);
    EXPECT_EQ(q.value(0).toInt(), 300);
    EXPECT_FALSE(q.next());
    ASSERT_TRUE(q.first());
    EXPECT_EQ(q.value(0).toInt(), 1);
    ASSERT_TRUE(q.seek(10));
    EXPECT_EQ(q.value(0).toInt(), 11);
    EXPECT_FALSE(q.seek(300));

    QSqlQuery f(db);
    f.setForwardOnly(true);
    ASSERT_TRUE(f.exec("SELECT x FROM n ORDER BY x"));
    ASSERT_TRUE(f.seek(4));
    EXPECT_EQ(f.value(0).toInt(), 5);
    EXPECT_FALSE(f.seek(2));
    int sum = 5;
    ASSERT_TRUE(f.exec("SELECT x FROM n ORDER BY x"));
    sum = 0;
    while (f.next())
        sum += f.value(0).toInt();
    EXPECT_EQ(sum, 300 * 301 / 2);
    // The same prepared statement runs again from its first row.
    ASSERT_TRUE(f.prepare("SELECT x FROM n WHERE x <= ? ORDER BY x"));
    for (int limit : {3, 7}) {
        f.addBindValue(limit);
        ASSERT_TRUE(f.exec());
        int rows = 0;
        while (f.next())
            ++rows;
        EXPECT_EQ(rows, limit);
    }
}

TEST_F(Driver, RekeyAndHandles)
{
    makePlainDatabase(path, 10);
    QSqlDatabase db = connection(path);
    ASSERT_TRUE(db.open());
    EXPECT_STREQ(db.driver()->handle().typeName(), "sqlite3*");
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT count(*) FROM t"));
    EXPECT_STREQ(q.result()->handle().typeName(), "sqlite3_stmt*");
    q.finish();
    q.clear();
    auto* driver = static_cast<QSQLiteDriver*>(db.driver());
    ASSERT_TRUE(driver->rekey("NEW"));
    db.close();
    EXPECT_TRUE(opensWith("NEW"));
    EXPECT_FALSE(opensWith(""));
}

// Closing under a running statement: SQLite refuses, the driver forgets the
// handle, the statement reads on to its end, and the next open is a new handle.
TEST_F(Driver, CloseWhileAStatementRuns)
{
    makePlainDatabase(path, 50);
    QSqlDatabase db = connection(path);
    ASSERT_TRUE(db.open());
    QSqlQuery running(db);
    running.setForwardOnly(true);
    ASSERT_TRUE(running.exec("SELECT id FROM t ORDER BY id"));
    ASSERT_TRUE(running.next());
    db.close();
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(db.lastError().driverText(), "Error closing database");
    int rows = 1;
    while (running.next())
        ++rows;
    EXPECT_EQ(rows, 50);
    running.finish();

    ASSERT_TRUE(db.open());
    QSqlQuery again(db);
    ASSERT_TRUE(again.exec("SELECT count(*) FROM t"));
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.value(0).toInt(), 50);
}
