#pragma once
// The "XQSQLITE" Qt SQL driver: SQLite through the cipher VFS, the database
// key given as the password, "newPassword" in the connect options re-keying
// the file before open returns.
#include "storage/sql/cachedresult.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

struct sqlite3;
struct sqlite3_stmt;

namespace zvn::sql {

class QSQLiteResult;

class QSQLiteDriver : public QSqlDriver {
    Q_OBJECT
    friend class QSQLiteResult;

public:
    explicit QSQLiteDriver(QObject* parent = nullptr);
    // Adopts an open connection.
    explicit QSQLiteDriver(sqlite3* connection, QObject* parent = nullptr);
    ~QSQLiteDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
              const QString& options) override;
    void close() override;
    QSqlResult* createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString& table) const override;
    QSqlIndex primaryIndex(const QString& table) const override;
    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;
    QVariant handle() const override;

    // Re-enciphers the open database under newKey (deciphers it when empty).
    bool rekey(const QString& newKey);

    // The busy time-out that open() applied, in ms (for diagnostics).
    int busyTimeout() const { return m_busyTimeout; }

private:
    bool runTransactionStatement(const QString& sql, const char* failure);

    sqlite3* m_connection = nullptr;
    int m_busyTimeout = 0;
};

class QSQLiteResult : public QSqlCachedResult2 {
public:
    explicit QSQLiteResult(const QSQLiteDriver* driver);
    ~QSQLiteResult() override;

    QVariant handle() const override;

protected:
    bool gotoNext(ValueCache& values, int index) override;
    bool reset(const QString& query) override;
    bool prepare(const QString& query) override;
    bool exec() override;
    int size() override;
    int numRowsAffected() override;
    QVariant lastInsertId() const override;
    QSqlRecord record() const override;
    void detachFromResultSet() override;
    void setNumericalPrecisionPolicy(QSql::NumericalPrecisionPolicy policy) override;

private:
    bool fetchRow(ValueCache& values, int index, bool initialFetch);
    void finalize();
    void describeColumns(bool emptyResult);
    void setStatementError(const char* text, QSqlError::ErrorType type, int code);

    QSQLiteResult* m_result;
    sqlite3* m_connection;
    sqlite3_stmt* m_statement = nullptr;
    bool m_pendingResult = false;
    bool m_rowPending = false;
    QSqlRecord m_columns;
    QVector<QVariant> m_bound;
    QSql::NumericalPrecisionPolicy m_precision = QSql::HighPrecision;
};

// Registers "XQSQLITE" with QSqlDatabase (once; later calls do nothing).
void registerSqliteDriver();

// The driver name.
inline const char* sqliteDriverName()
{
    return "XQSQLITE";
}

} // namespace zvn::sql
