// The completion helper over a scaled corpus: loading its file, the heap the
// loaded indexes hold, and the two look-ups a reader's typing makes (the
// words a prefix completes to, the words that follow a word).
// ZVN_BENCH_COMPLETION_DB names the corpus's 6.bin; the helper's file is built
// once in a temporary folder beside the run.
#include "query/ngram/normalise.h"
#include "search/completion/ftshelper.h"
#include "storage/sql/sqlitedriver.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>
#include <malloc.h>

namespace {

class Host : public IFTSHelperHost {
public:
    QString dataFile(const QString& name) const override { return dir.filePath(name); }
    QSqlDatabase database() override
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench-completion"), false);
        if (!db.isValid()) {
            zvn::sql::registerSqliteDriver();
            db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()),
                                           QStringLiteral("bench-completion"));
            db.setDatabaseName(qEnvironmentVariable("ZVN_BENCH_COMPLETION_DB"));
        }
        if (!db.isOpen())
            db.open();
        return db;
    }
    PreferencesFile* preferences() override { return nullptr; }
    void writeLog(const QString& line) override { std::fprintf(stderr, "%s\n", qPrintable(line)); }

    QTemporaryDir dir{QStringLiteral("%1/zvn-bench-completion-XXXXXX").arg(qEnvironmentVariable("TMPDIR", "/tmp"))};
};

struct Fixture {
    Host host;
    std::unique_ptr<FTSHelper> helper;
    QString word, prefix; // the corpus's commonest word of five letters or more, and its first two
    bool ready = false;

    static Fixture& get()
    {
        static Fixture f;
        return f;
    }
    Fixture()
    {
        if (!QFile::exists(qEnvironmentVariable("ZVN_BENCH_COMPLETION_DB")))
            return;
        helper.reset(new FTSHelper(QStringLiteral("fth"), nullptr, &host));
        QElapsedTimer t;
        t.start();
        if (!helper->initialize(3, false))
            return;
        std::printf("completion file built and loaded in %lld ms\n", t.elapsed());
        int best = -1;
        const NGram2& model = helper->wordModel;
        for (int id = 0; id < model.unigrams.tokens.size(); ++id) {
            if (model.unigrams.tokens.at(id).size() >= 5
                && (best < 0 || model.unigrams.counts.at(id) > model.unigrams.counts.at(best)))
                best = id;
        }
        if (best < 0)
            return;
        word = model.unigrams.tokens.at(best);
        prefix = word.left(2);
        ready = true;
    }
};

// The process's resident pages of mapped files, in bytes: the loaded indexes
// keep their largest sections in the file's pages, which count once touched.
double residentFileBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("RssFile:"))
            return line.mid(8).trimmed().split(' ').value(0).toDouble() * 1024;
    return 0;
}

// The shared corpus, or the benchmark skipped when there is none.
Fixture* readyFixture(benchmark::State& state)
{
    Fixture& f = Fixture::get();
    if (!f.ready)
        state.SkipWithError("no corpus (ZVN_BENCH_COMPLETION_DB)");
    return f.ready ? &f : nullptr;
}

void BM_CompletionLoad(benchmark::State& state)
{
    Fixture* fixture = readyFixture(state);
    if (!fixture)
        return;
    Fixture& f = *fixture;
    double heap = 0, mapped = 0;
    for (auto _ : state) {
        FTSHelper loaded(QStringLiteral("fth"), nullptr, &f.host);
        loaded.indexPath = f.helper->indexPath;
        loaded.order = f.helper->order;
        const double before = double(mallinfo2().uordblks), filesBefore = residentFileBytes();
        if (!loaded.load()) {
            state.SkipWithError("load failed");
            return;
        }
        heap = double(mallinfo2().uordblks) - before;
        mapped = residentFileBytes() - filesBefore;
    }
    state.counters["heap_MB"] = heap / 1e6;
    state.counters["mapped_resident_MB"] = mapped / 1e6;
}
BENCHMARK(BM_CompletionLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void suggestionsFor(benchmark::State& state, bool partial, const QString& typed)
{
    int found = 0;
    for (auto _ : state) {
        found = Fixture::get().helper->getSuggestions(partial, {typed}, 0, false).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["suggestions"] = found;
    state.SetLabel(typed.toStdString());
}

// What typing the first letters of a word asks: the words they complete to.
void BM_CompletePrefix(benchmark::State& state)
{
    if (Fixture* f = readyFixture(state))
        suggestionsFor(state, true, f->prefix);
}
BENCHMARK(BM_CompletePrefix)->Unit(benchmark::kMicrosecond);

// A whole word typed: the words that follow it in the texts.
void BM_NextWords(benchmark::State& state)
{
    if (Fixture* f = readyFixture(state))
        suggestionsFor(state, false, f->word);
}
BENCHMARK(BM_NextWords)->Unit(benchmark::kMicrosecond);

// The character index alone: a run of two letters inside words.
void BM_CharacterRun(benchmark::State& state)
{
    Fixture* fixture = readyFixture(state);
    if (!fixture)
        return;
    Fixture& f = *fixture;
    const QString run = f.word.mid(1, 2);
    const QList<QChar> chars(run.begin(), run.end());
    int found = 0;
    for (auto _ : state) {
        found = f.helper->charIndex.find(chars).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["words"] = found;
}
BENCHMARK(BM_CharacterRun)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
