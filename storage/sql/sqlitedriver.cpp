#include "storage/sql/sqlitedriver.h"

#include "storage/sql/ciphervfs.h"

#include <QCoreApplication>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlDriverCreator>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QStringList>

#include <cstdlib>
#include <mutex>
#include <sqlite3.h>

Q_DECLARE_OPAQUE_POINTER(sqlite3*)
Q_DECLARE_METATYPE(sqlite3*)
Q_DECLARE_OPAQUE_POINTER(sqlite3_stmt*)
Q_DECLARE_METATYPE(sqlite3_stmt*)

namespace zvn::sql {

namespace {

constexpr int kDefaultBusyTimeout = 5000;

QString sqliteMessage(sqlite3* connection)
{
    if (!connection)
        return QString();
    return QString::fromUtf16(static_cast<const ushort*>(sqlite3_errmsg16(connection)));
}

// A value's text as stored. Copied unit for unit: QString::fromUtf16 would
// take a leading U+FEFF or U+FFFE for a byte-order mark (dropping it, or
// swapping every unit after it) and costs a pass of its own.
inline QString valueText(sqlite3_value* value)
{
    // The pointer first: the byte count is of that form.
    const void* text = sqlite3_value_text16(value);
    return QString(static_cast<const QChar*>(text), sqlite3_value_bytes16(value) / 2);
}

QString driverText(const char* text)
{
    return QCoreApplication::translate("QSQLiteDriver", text);
}
QString resultText(const char* text)
{
    return QCoreApplication::translate("QSQLiteResult", text);
}

QVariant::Type typeOfName(const QString& declared)
{
    const QString t = declared.toLower();
    if (t == QLatin1String("integer") || t == QLatin1String("int"))
        return QVariant::Int;
    if (t == QLatin1String("double") || t == QLatin1String("float") || t.startsWith(QLatin1String("numeric")))
        return QVariant::Double;
    if (t == QLatin1String("blob"))
        return QVariant::ByteArray;
    return QVariant::String;
}

// "QSQLITE_BUSY_TIMEOUT=n" counts only when it is the whole option text,
// blanks aside.
int busyTimeoutOf(const QString& options)
{
    QString compact = options;
    compact.remove(QLatin1Char(' '));
    const QLatin1String prefix("QSQLITE_BUSY_TIMEOUT=");
    if (compact.startsWith(prefix)) {
        bool ok = false;
        const int value = compact.mid(prefix.size()).toInt(&ok);
        if (ok)
            return value;
    }
    return kDefaultBusyTimeout;
}

QMap<QString, QString> optionMap(const QString& options)
{
    QMap<QString, QString> map;
    const QStringList pieces = options.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const QStringList parts = piece.split(QLatin1Char('='), Qt::SkipEmptyParts);
        if (parts.size() >= 2)
            map.insert(parts.at(0), parts.at(1));
    }
    return map;
}

} // namespace

// ---------------- driver ----------------

QSQLiteDriver::QSQLiteDriver(QObject* parent) : QSqlDriver(parent)
{
    setNumericalPrecisionPolicy(QSql::HighPrecision);
}

QSQLiteDriver::QSQLiteDriver(sqlite3* connection, QObject* parent) : QSqlDriver(parent), m_connection(connection)
{
    setNumericalPrecisionPolicy(QSql::HighPrecision);
    setOpen(true);
    setOpenError(false);
}

QSQLiteDriver::~QSQLiteDriver() = default;

bool QSQLiteDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LastInsertId:
    case SimpleLocking:
    case FinishQuery:
        return true;
    default:
        return false;
    }
}

bool QSQLiteDriver::open(const QString& db, const QString&, const QString& password, const QString&, int,
                         const QString& options)
{
    if (isOpen())
        close();
    if (db.isEmpty())
        return false;

    auto fail = [this](sqlite3* connection, int code) {
        setLastError(QSqlError(driverText("Error opening database"), sqliteMessage(connection),
                               QSqlError::ConnectionError, QString::number(code)));
        sqlite3_close(connection);
        m_connection = nullptr;
        setOpenError(true);
        return false;
    };

    sqlite3* connection = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(db.toUtf8().constData(), &connection, flags, cipherVfsName()) != SQLITE_OK)
        return fail(connection, -1);

    if (!password.isEmpty()) {
        const QByteArray key = password.toLatin1();
        if (sqlite3_key(connection, key.constData(), key.size()) != SQLITE_OK)
            return fail(connection, -1);
    }
    // Before the first read: an opener that meets the lock another takes for
    // a moment (the check for an unsettled encipherment) waits, as any read does.
    m_busyTimeout = busyTimeoutOf(options);
    sqlite3_busy_timeout(connection, m_busyTimeout);
    // A wrong key, or a key on a plain file, only shows when a page is read:
    // read one now so that such an open fails.
    const int probe = sqlite3_exec(connection, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (probe != SQLITE_OK)
        return fail(connection, probe);

    m_connection = connection;
    setOpen(true);
    setOpenError(false);

    const QMap<QString, QString> map = optionMap(options);
    const auto newPassword = map.constFind(QStringLiteral("newPassword"));
    if (newPassword != map.constEnd()) {
        const QByteArray key = newPassword.value().toLatin1();
        const int rc = sqlite3_rekey(connection, key.constData(), key.size());
        if (rc != SQLITE_OK)
            return fail(connection, -1);
    }
    return true;
}

void QSQLiteDriver::close()
{
    // A failed rekey() marks the driver closed but keeps the handle: close it all the same.
    if (!isOpen() && !m_connection)
        return;
    if (m_connection && sqlite3_close(m_connection) != SQLITE_OK) {
        setLastError(QSqlError(driverText("Error closing database"), sqliteMessage(m_connection),
                               QSqlError::ConnectionError, QStringLiteral("-1")));
        // Unfinished statements go on with the handle; it is freed after the last.
        sqlite3_close_v2(m_connection);
    }
    m_connection = nullptr;
    setOpen(false);
    setOpenError(false);
}

QSqlResult* QSQLiteDriver::createResult() const
{
    return new QSQLiteResult(this);
}

bool QSQLiteDriver::runTransactionStatement(const QString& sql, const char* failure)
{
    if (!isOpen() || isOpenError())
        return false;
    QSqlQuery query(createResult());
    if (!query.exec(sql)) {
        setLastError(QSqlError(driverText(failure), query.lastError().databaseText(), QSqlError::TransactionError,
                               QStringLiteral("-1")));
        return false;
    }
    return true;
}

bool QSQLiteDriver::beginTransaction()
{
    return runTransactionStatement(QStringLiteral("BEGIN"), "Unable to begin transaction");
}

bool QSQLiteDriver::commitTransaction()
{
    return runTransactionStatement(QStringLiteral("COMMIT"), "Unable to commit transaction");
}

bool QSQLiteDriver::rollbackTransaction()
{
    return runTransactionStatement(QStringLiteral("ROLLBACK"), "Unable to rollback transaction");
}

QStringList QSQLiteDriver::tables(QSql::TableType type) const
{
    QStringList result;
    if (!isOpen())
        return result;
    QString condition;
    if ((type & QSql::Tables) && (type & QSql::Views))
        condition = QStringLiteral("type='table' OR type='view'");
    else if (type & QSql::Tables)
        condition = QStringLiteral("type='table'");
    else if (type & QSql::Views)
        condition = QStringLiteral("type='view'");
    if (!condition.isEmpty()) {
        QSqlQuery query(createResult());
        query.setForwardOnly(true);
        if (query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE %1 UNION ALL "
                                      "SELECT name FROM sqlite_temp_master WHERE %1")
                           .arg(condition))) {
            while (query.next())
                result.append(query.value(0).toString());
        }
    }
    if (type & QSql::SystemTables)
        result.append(QStringLiteral("sqlite_master"));
    return result;
}

namespace {

// The columns of a table from its table_info rows; the name goes in as a
// bound value.
QSqlIndex tableInfo(const QSQLiteDriver* driver, const QString& table, bool keysOnly)
{
    QSqlIndex index;
    const int dot = table.indexOf(QLatin1Char('.'));
    const QString schema = dot < 0 ? QString() : table.left(dot);
    const QString name = dot < 0 ? table : table.mid(dot + 1);
    QSqlQuery query(driver->createResult());
    query.setForwardOnly(true);
    query.prepare(dot < 0 ? QStringLiteral("SELECT * FROM pragma_table_info(?)")
                          : QStringLiteral("SELECT * FROM pragma_table_info(?, ?)"));
    query.addBindValue(name);
    if (dot >= 0)
        query.addBindValue(schema);
    if (!query.exec())
        return index;
    while (query.next()) {
        const bool key = query.value(5).toInt() != 0;
        if (keysOnly && !key)
            continue;
        const QString type = query.value(2).toString();
        QSqlField field(query.value(1).toString(), typeOfName(type));
        if (key && type.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0)
            field.setAutoValue(true);
        field.setRequired(query.value(3).toInt() != 0);
        field.setDefaultValue(query.value(4));
        index.append(field);
    }
    return index;
}

} // namespace

QSqlRecord QSQLiteDriver::record(const QString& table) const
{
    if (!isOpen())
        return QSqlRecord();
    return tableInfo(this, table, false);
}

QSqlIndex QSQLiteDriver::primaryIndex(const QString& table) const
{
    if (!isOpen())
        return QSqlIndex();
    return tableInfo(this, table, true);
}

QString QSQLiteDriver::escapeIdentifier(const QString& identifier, IdentifierType) const
{
    if (identifier.isEmpty() || identifier.startsWith(QLatin1Char('"')) || identifier.endsWith(QLatin1Char('"')))
        return identifier;
    QString result = identifier;
    result.replace(QLatin1Char('"'), QLatin1String("\"\""));
    result = QLatin1Char('"') + result + QLatin1Char('"');
    result.replace(QLatin1Char('.'), QLatin1String("\".\""));
    return result;
}

QVariant QSQLiteDriver::handle() const
{
    return QVariant::fromValue(m_connection);
}

bool QSQLiteDriver::rekey(const QString& newKey)
{
    if (!isOpen() || !m_connection)
        return false;
    const QByteArray key = newKey.toLatin1();
    if (sqlite3_rekey(m_connection, key.constData(), key.size()) == SQLITE_OK)
        return true;
    setLastError(QSqlError(driverText("Error rekey database"), sqliteMessage(m_connection), QSqlError::UnknownError,
                           QStringLiteral("-1")));
    setOpenError(true);
    return false;
}

// ---------------- result ----------------

QSQLiteResult::QSQLiteResult(const QSQLiteDriver* driver)
    : QSqlCachedResult2(driver), m_result(this), m_connection(driver->m_connection)
{
}

QSQLiteResult::~QSQLiteResult()
{
    finalize();
}

QVariant QSQLiteResult::handle() const
{
    return QVariant::fromValue(m_statement);
}

void QSQLiteResult::setStatementError(const char* text, QSqlError::ErrorType type, int code)
{
    setLastError(QSqlError(resultText(text), sqliteMessage(m_connection), type, QString::number(code)));
}

void QSQLiteResult::finalize()
{
    if (m_statement)
        sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_columns.clear();
    m_pendingResult = false;
    m_rowPending = false;
    cleanup();
}

bool QSQLiteResult::reset(const QString& query)
{
    if (!prepare(query))
        return false;
    return exec();
}

bool QSQLiteResult::prepare(const QString& query)
{
    const auto* drv = static_cast<const QSQLiteDriver*>(driver());
    if (!drv || !drv->isOpen() || drv->isOpenError())
        return false;
    finalize();
    setSelect(false);
    // The driver's current handle: one copied before a close and reopen is gone.
    m_connection = drv->m_connection;
    const int rc = sqlite3_prepare16_v2(m_connection, query.utf16(), (query.size() + 1) * 2, &m_statement, nullptr);
    if (rc != SQLITE_OK) {
        setStatementError("Unable to execute statement", QSqlError::StatementError, rc);
        finalize();
        return false;
    }
    return true;
}

bool QSQLiteResult::exec()
{
    // Kept for the statement's life: strings and blobs are bound without a copy.
    m_bound = boundValues();
    m_rowPending = false;
    m_pendingResult = false;
    m_columns.clear();
    clearValues();
    setLastError(QSqlError());

    int rc = sqlite3_reset(m_statement);
    if (rc != SQLITE_OK) {
        setStatementError("Unable to reset statement", QSqlError::StatementError, rc);
        finalize();
        return false;
    }
    const int parameters = sqlite3_bind_parameter_count(m_statement);
    if (parameters != m_bound.size()) {
        setLastError(QSqlError(resultText("Parameter count mismatch"), QString(), QSqlError::StatementError,
                               QStringLiteral("-1")));
        return false;
    }
    for (int i = 0; i < m_bound.size(); ++i) {
        const QVariant& value = m_bound.at(i);
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_statement, i + 1);
        } else {
            switch (value.type()) {
            case QVariant::Int:
                rc = sqlite3_bind_int(m_statement, i + 1, value.toInt());
                break;
            case QVariant::Double:
                rc = sqlite3_bind_double(m_statement, i + 1, value.toDouble());
                break;
            case QVariant::UInt:
            case QVariant::LongLong:
                rc = sqlite3_bind_int64(m_statement, i + 1, value.toLongLong());
                break;
            case QVariant::String: {
                const QString* text = static_cast<const QString*>(value.constData());
                rc = sqlite3_bind_text16(m_statement, i + 1, text->utf16(), text->size() * 2, SQLITE_STATIC);
                break;
            }
            case QVariant::ByteArray: {
                const QByteArray* bytes = static_cast<const QByteArray*>(value.constData());
                rc = sqlite3_bind_blob(m_statement, i + 1, bytes->constData(), bytes->size(), SQLITE_STATIC);
                break;
            }
            default: {
                const QString text = value.toString();
                rc = sqlite3_bind_text16(m_statement, i + 1, text.utf16(), text.size() * 2, SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            setStatementError("Unable to bind parameters", QSqlError::StatementError, rc);
            finalize();
            return false;
        }
    }

    m_pendingResult = fetchRow(cache(), 0, true);
    if (lastError().isValid()) {
        setSelect(false);
        setActive(false);
        return false;
    }
    setSelect(!m_columns.isEmpty());
    setActive(true);
    return true;
}

bool QSQLiteResult::gotoNext(ValueCache& values, int index)
{
    return fetchRow(values, index, false);
}

void QSQLiteResult::describeColumns(bool emptyResult)
{
    const int count = sqlite3_column_count(m_statement);
    if (count <= 0)
        return;
    init(count);
    for (int c = 0; c < count; ++c) {
        QString name = QString::fromUtf16(static_cast<const ushort*>(sqlite3_column_name16(m_statement, c)));
        name.remove(QLatin1Char('"'));
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name = name.mid(dot + 1);
        const auto* declared = static_cast<const ushort*>(sqlite3_column_decltype16(m_statement, c));
        QSqlField field(name, typeOfName(declared ? QString::fromUtf16(declared) : QString()));
        field.setSqlType(emptyResult ? -1 : sqlite3_column_type(m_statement, c));
        m_columns.append(field);
    }
}

bool QSQLiteResult::fetchRow(ValueCache& values, int index, bool initialFetch)
{
    if (m_rowPending) {
        m_rowPending = false;
        return m_pendingResult;
    }
    m_rowPending = initialFetch;

    if (!m_statement) {
        setLastError(QSqlError(resultText("Unable to fetch row"), QStringLiteral("No query"),
                               QSqlError::ConnectionError, QStringLiteral("-1")));
        setAt(QSql::AfterLastRow);
        return false;
    }
    const int rc = sqlite3_step(m_statement);
    switch (rc) {
    case SQLITE_ROW: {
        if (m_columns.isEmpty())
            describeColumns(false);
        if (index < 0 && !initialFetch)
            return true;
        // The connection's lock once for the row, not twice or three times
        // a value: the values' own accessors take none.
        sqlite3_mutex* lock = sqlite3_db_mutex(m_connection);
        sqlite3_mutex_enter(lock);
        const int count = m_columns.count();
        QVariant* row = values.data() + index;
        for (int c = 0; c < count; ++c) {
            sqlite3_value* value = sqlite3_column_value(m_statement, c);
            QVariant& out = row[c];
            switch (sqlite3_value_type(value)) {
            case SQLITE_INTEGER:
                out = qlonglong(sqlite3_value_int64(value));
                break;
            case SQLITE_FLOAT:
                switch (m_precision) {
                case QSql::LowPrecisionInt32:
                    out = sqlite3_value_int(value);
                    break;
                case QSql::LowPrecisionInt64:
                    out = qlonglong(sqlite3_value_int64(value));
                    break;
                case QSql::LowPrecisionDouble:
                    out = sqlite3_value_double(value);
                    break;
                default:
                    out = valueText(value);
                    break;
                }
                break;
            case SQLITE_BLOB: {
                const char* blob = static_cast<const char*>(sqlite3_value_blob(value));
                out = QByteArray(blob, sqlite3_value_bytes(value));
                break;
            }
            case SQLITE_NULL:
                out = QVariant(QVariant::String);
                break;
            default:
                out = valueText(value);
                break;
            }
        }
        sqlite3_mutex_leave(lock);
        return true;
    }
    case SQLITE_DONE:
        if (m_columns.isEmpty())
            describeColumns(true);
        setAt(QSql::AfterLastRow);
        sqlite3_reset(m_statement);
        return false;
    case SQLITE_ERROR: {
        const int code = sqlite3_reset(m_statement);
        setStatementError("Unable to fetch row", QSqlError::ConnectionError, code);
        setAt(QSql::AfterLastRow);
        return false;
    }
    default:
        setStatementError("Unable to fetch row", QSqlError::ConnectionError, rc);
        sqlite3_reset(m_statement);
        setAt(QSql::AfterLastRow);
        return false;
    }
}

int QSQLiteResult::size()
{
    return -1;
}

int QSQLiteResult::numRowsAffected()
{
    return sqlite3_changes(m_connection);
}

QVariant QSQLiteResult::lastInsertId() const
{
    if (isActive()) {
        const qint64 id = sqlite3_last_insert_rowid(m_connection);
        if (id)
            return qlonglong(id);
    }
    return QVariant();
}

QSqlRecord QSQLiteResult::record() const
{
    if (!isActive() || !isSelect())
        return QSqlRecord();
    return m_columns;
}

void QSQLiteResult::detachFromResultSet()
{
    if (m_statement)
        sqlite3_reset(m_statement);
}

void QSQLiteResult::setNumericalPrecisionPolicy(QSql::NumericalPrecisionPolicy policy)
{
    m_precision = policy;
    QSqlCachedResult2::setNumericalPrecisionPolicy(policy);
}

void registerSqliteDriver()
{
    static std::once_flag once;
    std::call_once(once, [] {
        cipherVfsName();
        QSqlDatabase::registerSqlDriver(QString::fromLatin1(sqliteDriverName()), new QSqlDriverCreator<QSQLiteDriver>);
        // Qt keeps registered creators to the end without deleting them;
        // registering none in its place deletes ours before Qt's table goes.
        std::atexit([] { QSqlDatabase::registerSqlDriver(QString::fromLatin1(sqliteDriverName()), nullptr); });
    });
}

} // namespace zvn::sql
