// zvn-tool sql / encipher: the database through our driver and cipher.
#include "toolcommand.h"

#include "storage/db/database.h"
#include "storage/sql/sqlitedriver.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

namespace {

// The return value is the exit status, so callers can return it directly or keep it until the
// connection is cleaned up.
int fail(const char* command, const QString& message)
{
    QTextStream(stderr) << command << ": " << message << "\n";
    return 1;
}

// Splits off "--key K"; the rest stays positional.
bool takeKey(QStringList& args, QString* key)
{
    const int at = args.indexOf(QStringLiteral("--key"));
    // A missing option is no error: the key is left as it was and the caller picks the default.
    // False means only that "--key" came last, without a value.
    if (at < 0)
        return true;
    if (at + 1 >= args.size())
        return false;
    *key = args.at(at + 1);
    // Removes option and value, so the caller can count the positional arguments: DB, --key, K,
    // QUERY becomes DB, QUERY.
    args.erase(args.begin() + at, args.begin() + at + 2);
    return true;
}

// NULL and an empty text both come out as an empty cell.
QString cell(const QVariant& value)
{
    QString text = value.isNull() ? QString() : value.toString();
    // One row per line, one cell per tab.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    // The backslashes were doubled before this, and the order matters: a tab becomes \t with one
    // backslash, while a backslash followed by t in the data becomes \\t, so the two stay
    // distinct.
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return text;
}

int runSql(const QStringList& input)
{
    QStringList args = input;
    QString key;
    if (!takeKey(args, &key) || args.size() != 2)
        return fail("sql", QStringLiteral("usage: sql DB \"SELECT ...\" [--key KEY]"));
    const QString path = args.at(0);
    // SQLite by default creates a database that does not exist, so a mistyped path is caught
    // before the open.
    if (!QFileInfo(path).isFile())
        return fail("sql", QStringLiteral("no such file: %1").arg(path));
    // A plain file is opened without a key, any other with the given or default one.
    if (zvn::Database::isPlainFile(path))
        key.clear();
    else if (key.isEmpty())
        key = zvn::Database::key();

    zvn::sql::registerSqliteDriver();
    const QString name = QStringLiteral("zvn-tool-sql");
    int status = 0;
    {
        // The block confines db and the query: both must be destroyed before removeDatabase, or Qt
        // warns that the connection is still in use. Failures therefore set status instead of
        // returning from inside.
        QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()), name);
        db.setDatabaseName(path);
        if (!db.open(QString(), key)) {
            status = fail("sql", db.lastError().text());
        } else {
            QSqlQuery query(db);
            // Rows are read once from first to last, so Qt need not cache them, which matters for
            // large results.
            query.setForwardOnly(true);
            if (!query.exec(args.at(1))) {
                status = fail("sql", query.lastError().text());
            } else {
                QTextStream out(stdout);
                out.setCodec("UTF-8");
                const int columns = query.record().count();
                while (query.next()) {
                    QStringList cells;
                    for (int c = 0; c < columns; ++c)
                        cells.append(cell(query.value(c)));
                    out << cells.join(QLatin1Char('\t')) << '\n';
                }
                // next() returns false at the end of the rows and on an error alike; only
                // lastError tells them apart. Rows printed before the error remain in the output.
                if (query.lastError().isValid())
                    status = fail("sql", query.lastError().text());
            }
            // Releases the statement first, as an active one can keep SQLite from closing the
            // connection.
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return status;
}

int runEncipher(const QStringList& input)
{
    QStringList args = input;
    QString key;
    if (!takeKey(args, &key) || args.size() != 1)
        return fail("encipher", QStringLiteral("usage: encipher DB [--key KEY]"));
    if (key.isEmpty())
        key = zvn::Database::key();
    QString error;
    // Works on the given file itself, so no second file name is asked for; the reason for a
    // failure comes back in error.
    if (!zvn::Database::encipherPlainFile(args.at(0), key, &error))
        return fail("encipher", error);
    return 0;
}

} // namespace

ZVN_TOOL_COMMAND("sql", "sql DB \"SELECT ...\" [--key KEY]: rows as tab-separated text", runSql);
ZVN_TOOL_COMMAND("encipher", "encipher DB [--key KEY]: encipher a plain database in place", runEncipher);
