#include "startuprun.h"

#include "app/hadithapplication.h"
#include "app/hadithapplication_init.h"
#include "core/log.h"
#include "storage/db/database.h"
#include "storage/sql/sqlitedriver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriverCreator>
#include <QTextStream>
#include <QThreadPool>

#include <sys/resource.h>
#include <time.h>

#include <map>

namespace {

std::map<QString, qint64>& measures()
{
    static std::map<QString, qint64> m;
    return m;
}

qint64 cpuMsecs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

LoadingStepHooks::Step timed(const char* name, LoadingStepHooks::Step step)
{
    const QString key = QLatin1String(name);
    return [key, step](HadithApplication& app) {
        QElapsedTimer t;
        t.start();
        const bool ok = step(app);
        measures()[key] = t.elapsed();
        return ok;
    };
}

} // namespace

QStringList startupStepNames()
{
    return {"db",          "zomel",   "2bin",    "4bin",       "content",     "connections",
            "indexcaches", "indexer", "records", "processors", "manuscripts", "fth"};
}

int runStartupOnce(int argc, char** argv, const QString& home, const QString& resultFile)
{
    qputenv("HOME", home.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    arabic.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(arabic);

    HadithApplication app(argc, argv);
    setLogFilePath(home + QStringLiteral("/ZVNI.log"));
    zvn::sql::registerSqliteDriver();
    const QString driver = QString::fromLatin1(zvn::sql::sqliteDriverName());
    if (!QSqlDatabase::isDriverAvailable(driver))
        QSqlDatabase::registerSqlDriver(driver, new QSqlDriverCreator<zvn::sql::QSQLiteDriver>);

    LoadingStepHooks hooks;
    hooks.initZomelProcessor = timed("zomel", [](HadithApplication& a) { return a.initZomelProcessor(); });
    hooks.initHadithDataCache = timed("2bin", [](HadithApplication& a) { return a.initHadithDataCache(); });
    hooks.initRelationsCache = timed("4bin", [](HadithApplication& a) { return a.initRelationsCache(); });
    hooks.initContentIndexCache = timed("content", [](HadithApplication& a) { return a.initContentIndexCache(); });
    hooks.initConnectionsCache = timed("connections", [](HadithApplication& a) { return a.initConnectionsCache(); });
    hooks.initIndexCaches = timed("indexcaches", [](HadithApplication& a) { return a.initIndexCaches(); });
    hooks.loadIndexer = timed("indexer", [](HadithApplication& a) { return a.loadIndexer(); });
    hooks.loadReferences = timed("records", [](HadithApplication& a) { return a.loadReferences(); });
    hooks.initializeEntityProcessors =
        timed("processors", [](HadithApplication& a) { return a.initializeEntityProcessors(); });
    hooks.loadManuscriptsInfo = timed("manuscripts", [](HadithApplication& a) { return a.loadManuscriptsInfo(); });
    hooks.initFullTextSearchHelper = timed("fth", [](HadithApplication& a) { return a.initFullTextSearchHelper(); });
    app.setLoadingStepHooks(hooks);

    QElapsedTimer total;
    total.start();
    bool ok = app.readVersionFile() && app.initializeSettings();
    measures()["settings"] = total.elapsed();
    if (ok) {
        QElapsedTimer t;
        t.start();
        ok = app.checkDatabase();
        measures()["db"] = t.elapsed();
    }
    QElapsedTimer steps;
    steps.start();
    ok = ok && app.runLoadingSteps();
    measures()["steps"] = steps.elapsed();
    measures()["total"] = total.elapsed();
    measures()["cpu"] = cpuMsecs();
    QElapsedTimer jobs;
    jobs.start();
    app.jobThreads()->waitForDone();
    measures()["jobs"] = jobs.elapsed();
    // The enciphered database's sync runs beside the steps; this is what is
    // left of it when they are done.
    QElapsedTimer durable;
    durable.start();
    app.database()->waitUntilDurable();
    measures()["durable"] = durable.elapsed();
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    measures()["peak_kb"] = use.ru_maxrss;

    return writeMeasureLines(resultFile, measures(), ok);
}

void readMeasureLines(QIODevice& in, std::map<QString, double>* out)
{
    for (const QByteArray& line : in.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() == 2)
            (*out)[QString::fromLatin1(parts[0])] = parts[1].toDouble();
    }
}
