// Reading every row of the scaled corpus through the page cipher, against stock
// SQLite (its default VFS) and Qt's own SQLite driver reading the same database
// left plain: what a user would otherwise run. The cipher's cost is the ratio.
//   bench_sql [benchmark options]    ZVN_BENCH_SCALE=N texts (default 10000)
#include "storage/db/database.h"
#include "storage/sql/ciphervfs.h"
#include "storage/sql/sqlitedriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sqlite3.h>
#include <cstdlib>

namespace {

// Builds one corpus in a temporary folder, makes an enciphered copy of it, and times full reads of
// the two. Control starts in main, which registers the driver, fills a Files object and lends it
// to the benchmarks through g_files before they run. Both benchmarks hand a plain and an
// enciphered reader to compare(), which checks that their totals agree and leaves a summary line
// for main to print. The folder lives as long as main's Files object, so the reads have to finish
// before main returns.
struct Files {
    QTemporaryDir dir;
    QString plain;
    QString enciphered;
    bool ok = false;
};

// Borrowed from main's stack, not owned. The benchmark lambdas capture nothing and find their
// paths through it, so it must be set before the benchmarks run.
Files* g_files = nullptr;

// The generator's scaled corpus; a plain table of our own when it is not built.
bool makeCorpus(const QString& path, int scale)
{
#ifdef ZVN_SAMPLEDATA_EXE
    QProcess generator;
    generator.start(QStringLiteral(ZVN_SAMPLEDATA_EXE),
                    {QStringLiteral("--scale"), QString::number(scale), QStringLiteral("--out"), path});
    // Ten minutes at most; a crash, a timeout or a non-zero exit code falls through to the table
    // built below.
    if (generator.waitForFinished(600000) && generator.exitStatus() == QProcess::NormalExit
        && generator.exitCode() == 0)
        return true;
    std::fprintf(stderr, "generator failed, using a table of our own\n");
#endif
    const QString name = QStringLiteral("bench-make");
    bool ok = false;
    {
        // The inner scope destroys the query and the database handle before removeDatabase, which
        // otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("XQSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // One transaction holds all the inserts; without it SQLite would commit each row
            // separately. The && chain stops at the first step that fails, and the loop below then
            // adds nothing.
            ok = q.exec(QStringLiteral("CREATE TABLE dtText(TextNumber INTEGER PRIMARY KEY, body TEXT)"))
                 && db.transaction() && q.prepare(QStringLiteral("INSERT INTO dtText(body) VALUES(?)"));
            for (int i = 0; ok && i < scale; ++i) {
                // The row number makes each body different: row 7 holds the sentence ending in 7,
                // twenty times over. TextNumber is not bound, so SQLite assigns it.
                q.addBindValue(QStringLiteral("إنما الأعمال بالنيات وإنما لكل امرئ ما نوى %1 ").arg(i).repeated(20));
                ok = q.exec();
            }
            ok = ok && db.commit();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Every column of every row of every table; a fresh connection each time so
// that every page is read (and deciphered) again.
long long readEverything(const QString& driver, const QString& path, const QString& key)
{
    // Numbers the connection names (bench-read-1, bench-read-2), so no read reuses the name of an
    // earlier one.
    static int serial = 0;
    const QString name = QStringLiteral("bench-read-%1").arg(++serial);
    long long cells = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
        db.setDatabaseName(path);
        // The key travels as the password argument of open().
        if (!db.open(QString(), key)) {
            std::fprintf(stderr, "open failed: %s\n", qPrintable(db.lastError().text()));
            std::abort();
        }
        const QStringList tables = db.tables(QSql::Tables);
        for (const QString& table : tables) {
            QSqlQuery q(db);
            // Forward-only spares Qt from keeping rows already passed, which would add memory work
            // to the timing.
            q.setForwardOnly(true);
            // A table that cannot be read adds no cells. If that happens on one side only, the
            // totals differ and compare() reports it, unless the table is empty.
            if (!q.exec(QStringLiteral("SELECT * FROM %1")
                            .arg(db.driver()->escapeIdentifier(table, QSqlDriver::TableName))))
                continue;
            const int columns = q.record().count();
            while (q.next()) {
                for (int c = 0; c < columns; ++c) {
                    QVariant v = q.value(c);
                    benchmark::DoNotOptimize(v);
                    ++cells;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return cells;
}

// The same through SQLite alone: the page cipher's share without Qt's value
// conversions around it. A null vfs is stock SQLite.
long long readEverythingRaw(const QString& path, const char* vfs, const QByteArray& key)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, vfs) != SQLITE_OK)
        std::abort();
    // The key has to come before the first statement, since preparing that one already reads the
    // schema from the file.
    if (!key.isEmpty())
        zvn::sql::sqlite3_key(db, key.constData(), key.size());
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
    long long bytes = 0;
    for (const QString& table : tables) {
        const QByteArray sql = "SELECT * FROM \"" + table.toUtf8() + "\"";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            continue;
        const int columns = sqlite3_column_count(st);
        // Sums lengths, not cells: a five-letter ASCII text adds 5, a NULL adds 0, and a number
        // adds the length of its text form.
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < columns; ++c)
                bytes += sqlite3_column_bytes(st, c);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return bytes;
}

// Filled by compare() and printed by main once the benchmarks are done.
QStringList& ratioLines()
{
    static QStringList lines;
    return lines;
}

// Both runs in turn in each iteration, so that the ratio sees the same machine state.
template <typename Plain, typename Cipher>
void compare(benchmark::State& state, const char* what, Plain plain, Cipher cipher)
{
    // Sums over all iterations, in nanoseconds. With 2000 ms plain and 2500 ms enciphered over 20
    // iterations, the counters show 100 ms, 125 ms and a ratio of 1.25.
    double plainNs = 0, cipherNs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const long long a = plain();
        plainNs += t.nsecsElapsed();
        t.restart();
        const long long b = cipher();
        cipherNs += t.nsecsElapsed();
        // Compares totals (bytes or cells, depending on the reader), not the contents themselves.
        if (a != b)
            state.SkipWithError("the two files differ");
    }
    const double n = double(state.iterations());
    state.counters["plain_ms"] = plainNs / 1e6 / n;
    state.counters["cipher_ms"] = cipherNs / 1e6 / n;
    state.counters["ratio"] = plainNs > 0 ? cipherNs / plainNs : 0;
    ratioLines().append(QStringLiteral("%1: plain %2 ms, enciphered %3 ms, ratio %4")
                            .arg(QLatin1String(what))
                            .arg(plainNs / 1e6 / n, 0, 'f', 1)
                            .arg(cipherNs / 1e6 / n, 0, 'f', 1)
                            .arg(cipherNs / plainNs, 0, 'f', 3));
}

void BM_StockSqliteAgainstCipher(benchmark::State& state)
{
    // Both sides use the same raw reader, so only the file, the VFS and the key differ.
    compare(
        state, "read everything, stock SQLite against the cipher VFS",
        [] { return readEverythingRaw(g_files->plain, nullptr, QByteArray()); },
        [] { return readEverythingRaw(g_files->enciphered, zvn::sql::cipherVfsName(), "QKR"); });
}

void BM_QtSqliteAgainstDriver(benchmark::State& state)
{
    // Qt's driver is a plugin that may be absent; without this check readEverything would abort
    // the whole program at open().
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        state.SkipWithError("Qt's QSQLITE driver is not installed");
        return;
    }
    compare(
        state, "read everything, Qt's QSQLITE against the XQSQLITE driver with its key",
        [] { return readEverything(QStringLiteral("QSQLITE"), g_files->plain, QString()); },
        [] { return readEverything(QStringLiteral("XQSQLITE"), g_files->enciphered, QStringLiteral("QKR")); });
}

// The iteration count is fixed because each iteration already reads the whole corpus twice.
BENCHMARK(BM_StockSqliteAgainstCipher)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_QtSqliteAgainstDriver)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Must precede makeCorpus, whose fallback opens its database with the XQSQLITE driver.
    zvn::sql::registerSqliteDriver();
    // Testing whether the variable is set keeps an explicit 0 apart from an unset one, which gives
    // 10000.
    const int scale =
        qEnvironmentVariableIsSet("ZVN_BENCH_SCALE") ? qEnvironmentVariableIntValue("ZVN_BENCH_SCALE") : 10000;
    Files files;
    g_files = &files;
    files.plain = files.dir.filePath(QStringLiteral("plain.bin"));
    files.enciphered = files.dir.filePath(QStringLiteral("6.bin"));
    QString error;
    // The order matters: the copy is taken while the file is still plain, then enciphered in
    // place, so both sides start from the same rows. The first failure skips the remaining steps.
    if (!makeCorpus(files.plain, scale) || !QFile::copy(files.plain, files.enciphered)
        || !zvn::Database::encipherPlainFile(files.enciphered, QStringLiteral("QKR"), &error)) {
        std::fprintf(stderr, "cannot make the corpus: %s\n", qPrintable(error));
        return 1;
    }
    std::fprintf(stderr, "corpus: %d texts, %lld bytes\n", scale,
                 static_cast<long long>(QFileInfo(files.plain).size()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const QString& line : ratioLines())
        std::printf("%s\n", qPrintable(line));
    benchmark::Shutdown();
    return 0;
}
