// Full-text queries over the scaled corpus: our engine against SQLite FTS5
// (unicode61 over the texts with their harakat removed), both built from the
// same texts in this run. Prints p50 and p95 per query class and engine, the
// hit counts, and the ratio of our p50 to FTS5's.
//
//   fts_bench [--sizes 100000,500000] [--db FILE] [--runs N] [Google Benchmark flags]
#include "ftssource.h"

#include "search/fts/crtsearch.h"
#include "search/fts/ftsindexwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

struct QueryClass {
    const char* name;
    const char* words;
    int flags;
    const char* fts5;  // MATCH expression
    bool sameRule;     // our rule and FTS5's find the same texts
};

// Words of the real corpus that the scaled texts recombine.
const QueryClass kClasses[] = {
    {"rare word", "بالنيات", 0, "\"بالنيات\"", false},
    {"common word", "الله", 0, "\"الله\"", false},
    {"two words, all", "رسول الله", SearchAllWords, "\"رسول\" AND \"الله\"", false},
    {"three words, all", "قال رسول الله", SearchAllWords, "\"قال\" AND \"رسول\" AND \"الله\"", false},
    {"complete words", "رسول الله", SearchAllWords | SearchCompleteWords, "\"رسول\" AND \"الله\"", true},
    {"exact phrase", "قال رسول الله", SearchAllWords | SearchExactSequence | SearchCompleteWords,
     "\"قال رسول الله\"", true},
};

QString stripHarakat(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (!(c.unicode() == 0x0640 || (c.unicode() >= 0x064B && c.unicode() <= 0x0652)))
            out.append(c);
    return out;
}

struct Result {
    QString engine, cls;
    int hits = 0;
    double p50 = 0, p95 = 0;
};

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[size_t(std::min<double>(v.size() - 1, p * (v.size() - 1) + 0.5))];
}

struct Corpus {
    QTemporaryDir dir;
    CRTSearch engine;
    QList<qint32> books;
    sqlite3* fts = nullptr;
    int texts = 0;

    ~Corpus() { sqlite3_close(fts); }

    bool build(const QString& db)
    {
        QElapsedTimer t;
        t.start();
        FtsIndexWriter w;
        FtsSourceCounts counts;
        QString error;
        if (!readFtsSource(db, "text", &w, &counts, &error) || !w.write(dir.path() + "/text", &error)) {
            std::fprintf(stderr, "fts_bench: %s\n", qPrintable(error));
            return false;
        }
        texts = counts.records;
        std::printf("  our index: %d texts, %d words, written in %lld ms\n", texts, w.wordCount(),
                    static_cast<long long>(t.restart()));
        if (!engine.Initialize(dir.path() + "/text/dic"))
            return false;
        const QStringList rids = QDir(dir.path() + "/text").entryList({"*.rid"}, QDir::Files, QDir::Name);
        for (int i = 0; i < rids.size(); ++i)
            if (engine.AddCollection(i + 1, dir.path() + "/text/" + rids[i].chopped(4)))
                books << i + 1;
        std::printf("  our index loaded in %lld ms\n", static_cast<long long>(t.restart()));

        sqlite3* src = nullptr;
        if (sqlite3_open_v2(db.toUtf8().constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return false;
        sqlite3_open(":memory:", &fts);
        sqlite3_exec(fts, "create virtual table t using fts5(body, tokenize = 'unicode61 remove_diacritics 0')",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(fts, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* read = nullptr;
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(src, "select TextNumber, clearedText from dtXmlText", -1, &read, nullptr);
        sqlite3_prepare_v2(fts, "insert into t(rowid, body) values (?, ?)", -1, &insert, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, 1)));
            const QByteArray body = stripHarakat(text).toUtf8();
            sqlite3_bind_int(insert, 1, sqlite3_column_int(read, 0));
            sqlite3_bind_text(insert, 2, body.constData(), body.size(), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(read);
        sqlite3_finalize(insert);
        sqlite3_exec(fts, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(src);
        std::printf("  FTS5 index built in %lld ms\n", static_cast<long long>(t.restart()));
        return true;
    }

    // The full-text processor's work: parse, then search every book and map the hits to ids.
    int runOurs(const QueryClass& q)
    {
        SSearchParameters p{nullptr, nullptr, 0, q.flags};
        if (!engine.GetWordIDs(QString::fromUtf8(q.words), &p))
            return -1;
        int total = 0;
        for (qint32 b : books) {
            quint32* hits = nullptr;
            int n = 0;
            if (!engine.Search(b, &p, &hits, &n))
                continue;
            for (int i = 0; i < n; ++i) {
                qint32 id;
                engine.GetRecordID(b, qint32(hits[i]), &id);
                benchmark::DoNotOptimize(id);
            }
            total += n;
            free(hits);
        }
        rtsFreeParameters(&p);
        return total;
    }

    int runFts5(const QueryClass& q)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(fts, "select rowid from t where t match ?", -1, &s, nullptr) != SQLITE_OK)
            return -1;
        sqlite3_bind_text(s, 1, q.fts5, -1, SQLITE_STATIC);
        int total = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int(s, 0));
            ++total;
        }
        sqlite3_finalize(s);
        return total;
    }
};

Result measure(const QString& engineName, const QueryClass& q, int runs, const std::function<int()>& run)
{
    Result r{engineName, QString::fromUtf8(q.name)};
    std::vector<double> ms;
    r.hits = run(); // warm-up
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    r.p50 = percentile(ms, 0.50);
    r.p95 = percentile(ms, 0.95);
    return r;
}

bool makeScaledDatabase(int size, const QString& path)
{
#ifdef ZVN_SAMPLEDATA_PROGRAM
    QProcess p;
    p.start(QStringLiteral(ZVN_SAMPLEDATA_PROGRAM), {"--scale", QString::number(size), "--out", path});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "fts_bench: zvn-sampledata --scale %d failed: %s\n", size,
                     p.readAllStandardError().constData());
        return false;
    }
    return true;
#else
    Q_UNUSED(size);
    Q_UNUSED(path);
    std::fprintf(stderr, "fts_bench: built without the sample data generator; pass --db FILE\n");
    return false;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes{100000, 500000};
    QString db;
    int runs = 30;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == "--sizes" && i + 1 < argc) {
            sizes.clear();
            for (const QString& s : QString::fromLatin1(argv[++i]).split(','))
                sizes << s.toInt();
        } else if (a == "--db" && i + 1 < argc) {
            db = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, QString::fromLatin1(argv[++i]).toInt());
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    std::vector<std::unique_ptr<Corpus>> corpora;
    QTemporaryDir work;
    const QList<int> runSizes = db.isEmpty() ? sizes : QList<int>{0};
    bool ok = true;
    for (int size : runSizes) {
        QString path = db;
        if (path.isEmpty()) {
            path = work.path() + QString("/scaled-%1.bin").arg(size);
            std::printf("corpus of %d texts\n", size);
            if (!makeScaledDatabase(size, path))
                return 1;
        }
        auto c = std::make_unique<Corpus>();
        if (!c->build(path))
            return 1;
        std::printf("\n%-18s %-6s %9s %9s %9s\n", "class", "engine", "hits", "p50 ms", "p95 ms");
        for (const QueryClass& q : kClasses) {
            Result ours = measure("ours", q, runs, [&] { return c->runOurs(q); });
            Result fts5 = measure("fts5", q, runs, [&] { return c->runFts5(q); });
            for (const Result& r : {ours, fts5})
                std::printf("%-18s %-6s %9d %9.3f %9.3f\n", q.name, qPrintable(r.engine), r.hits, r.p50, r.p95);
            const bool agree = ours.hits == fts5.hits;
            std::printf("%-18s ratio p50 %.2f p95 %.2f%s\n", "", fts5.p50 > 0 ? ours.p50 / fts5.p50 : 0,
                        fts5.p95 > 0 ? ours.p95 / fts5.p95 : 0,
                        q.sameRule ? (agree ? ", counts agree" : ", COUNTS DIFFER") : " (rules differ)");
            if (q.sameRule && !agree)
                ok = false;
        }
        // The same classes under Google Benchmark, for its own statistics and flags.
        Corpus* cp = c.get();
        for (const QueryClass& q : kClasses) {
            const QByteArray label = QByteArray(q.name).replace(' ', '_').replace(',', "");
            benchmark::RegisterBenchmark(("ours/" + label + "/" + QByteArray::number(cp->texts)).constData(),
                                         [cp, q](benchmark::State& st) {
                                             for (auto _ : st)
                                                 st.counters["hits"] = cp->runOurs(q);
                                         });
            benchmark::RegisterBenchmark(("fts5/" + label + "/" + QByteArray::number(cp->texts)).constData(),
                                         [cp, q](benchmark::State& st) {
                                             for (auto _ : st)
                                                 st.counters["hits"] = cp->runFts5(q);
                                         });
        }
        corpora.push_back(std::move(c));
    }
    benchmark::RunSpecifiedBenchmarks();
    return ok ? 0 : 1;
}
