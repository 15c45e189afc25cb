// The result table of 10,000 rows of the sample corpus's words drawn by the
// calligraphic delegate beside a plain QTableView over the same strings (Qt's
// own text drawing in the system font), each over rows built once beforehand:
// first paint, a full repaint and a ten-page scroll. Then the search
// inside results: a chain of depth 1, 3 and 5 re-run over the sample corpus,
// beside filtering the rows already found with the newest term alone.
//
// ZVN_BENCH_RESULTS_DATA=<data folder> (a generated corpus: 6.bin, 1.bin,
// collections/) times instead, on that corpus, a narrator search and a
// full-text search: the query alone beside building the result rows (the
// first term's rows from the query's answer, and the result tab set up over
// them with its first column and row sizing).
#include "app/hadithapplication.h"
#include "core/log.h"
#include "mainwindow/results/searchresultmodel.h"
#include "mainwindow/results/searchresultview.h"
#include "mainwindow/results/searchscope.h"
#include "search/processors/entityprocessor.h"
#include "search/processors/processorhost.h"
#include "search/result/searchresult.h"
#include "shaper/renderer/zomelprocessor.h"
#include "platform/sharedsegment.h"
#include "storage/sql/sqlitedriver.h"
#include "bench/ratiolines.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSharedMemory>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kRows = 10000;

// The words of the sample corpus's texts (its body lines, markup taken out),
// in reading order; each row shows twelve of them from its own offset, so the
// rows on a page, and on the pages a scroll passes, are different texts.
QStringList corpusWords()
{
    QStringList words;
    const QRegularExpression markup(QStringLiteral("\\{[A-Za-z]+:[0-9:]+ |\\}"));
    for (const char* name : {"texts-bukhari.txt", "texts-muslim.txt"}) {
        QFile file(QStringLiteral(ZVN_SAMPLE_TEXTS "/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        bool inBody = false;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            QString body;
            if (line.startsWith(QLatin1String("body = "))) {
                inBody = true;
                body = line.mid(7);
            } else if (inBody && line.startsWith(QLatin1String("  "))) {
                body = line;
            } else {
                inBody = false;
                continue;
            }
            words += body.remove(markup).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
    }
    return words;
}

struct Row {
    QString text;
    QString place;
    int markStart;
    int markLength;
};

const QVector<Row>& rows()
{
    static const QVector<Row> all = [] {
        const QStringList words = corpusWords();
        QVector<Row> out;
        if (words.size() < 12)
            return out;
        out.reserve(kRows);
        for (int r = 0; r < kRows; ++r) {
            QStringList line;
            for (int i = 0; i < 12; ++i)
                line << words.at((r * 12 + i) % words.size());
            const QString text = QStringLiteral("... ") + line.join(QLatin1Char(' '));
            const int start = text.indexOf(line.at(3));
            out.append({text, QStringLiteral("حديث %1 - صحيح البخارى - كتاب بدء الوحى").arg(r + 1), start,
                        int(line.at(3).size())});
        }
        return out;
    }();
    return all;
}

class RowsProcessor : public EntityProcessor {
public:
    explicit RowsProcessor(IProcessorHost* host) : EntityProcessor(host, QStringLiteral("rows"), 1) {}
    bool backgroundLoad() override { return true; }
    HighlightedString getViewText(const Ref<SearchResult>&, qint32 column, qint32 row, qint32) override
    {
        const Row& r = rows().at(row);
        Array<Array<int>> marks(1);
        marks[0] = column == 0 ? Array<int>(QVector<int>{r.markStart, r.markLength}) : Array<int>(0);
        return HighlightedString({column == 0 ? r.text : r.place}, marks);
    }
    Ref<HitMarks> getHitText(const Ref<SearchResult>&, qint32 row) override
    {
        return Ref<HitMarks>(new HitMarks(name, row + 1));
    }
    QVariant getSearchResult(const QueryTerms&, qint32, const Ref<QueryResult>&, Ref<SearchResult>&, QString&) override
    {
        return QVariant();
    }
    QVariant query(const QueryTerm&, Ref<QueryResult>&, QString&) override { return QVariant(); }
    QString getResultEntityType() override { return QStringLiteral("text"); }
};

class RowsHost : public IProcessorHost {
public:
    RowsHost() : processor(new RowsProcessor(this)) {}
    Ref<EntityProcessor> entityProcessor(const QString& name) const override
    {
        return name == QLatin1String("rows") ? processor : Ref<EntityProcessor>();
    }
    Ref<Indexer> getIndexer() const override { return Ref<Indexer>(); }
    // Neither a connection nor a data folder.
    QSqlDatabase database() override { return {}; }
    QString dataFile(const QString& name) const override { return name; }
    Ref<SearchResult> result()
    {
        Array<Ref<ColumnDefinition>> defs(2);
        defs[0] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("النص"), name(), 1));
        defs[1] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الموطن"), name(), 1));
        Ref<SearchResult> r(new SearchResult(this, name(), defs, Array<int>(0)));
        Array<Array<int>> data(2);
        for (int c = 0; c < 2; ++c) {
            data[c] = Array<int>(kRows);
            for (int i = 0; i < kRows; ++i)
                data[c][i] = i + 1;
        }
        r->setData(data, {}, 0);
        return r;
    }
    static QString name() { return QStringLiteral("rows"); }
    Ref<EntityProcessor> processor;
};

// Both tables' rows are built once, outside the timed loops: the plain model's
// items as the result the calligraphic table reads.
QStandardItemModel& plainRows()
{
    static QStandardItemModel* model = [] {
        auto* m = new QStandardItemModel(kRows, 2); // lives to the end of the program
        for (int r = 0; r < kRows; ++r) {
            m->setItem(r, 0, new QStandardItem(rows().at(r).text));
            m->setItem(r, 1, new QStandardItem(rows().at(r).place));
        }
        return m;
    }();
    return *model;
}

const Ref<SearchResult>& resultRows()
{
    static RowsHost host;
    static const Ref<SearchResult> result = host.result();
    return result;
}

ZomelProcessor& shaper()
{
    static ZomelProcessor z(QDir(QStringLiteral(ZVN_STAGE_DATA)).filePath(QStringLiteral("1.bin")));
    return z;
}

// One table as a tab shows it, over either model.
struct Table {
    explicit Table(bool calligraphic)
    {
        view.resize(900, 600);
        if (calligraphic) {
            resultModel.reset(new SearchResultModel);
            resultModel->result = resultRows();
            view.setModel(resultModel.get());
            delegate.reset(new SearchResultDelegate(
                &view, nullptr,
                [](QPainter* p, const QString& t, int size, float x, float y, const RXZomelShaper::CmykColor& c) {
                    return shaper().drawText(p, t, size, x, y, c);
                }));
            view.setItemDelegate(delegate.get());
        } else {
            view.setModel(&plainRows());
        }
        view.setColumnWidth(0, 520);
        view.setColumnWidth(1, 360);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        image = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
    }
    void paint()
    {
        image.fill(Qt::white);
        view.render(&image);
    }
    QTableView view;
    std::unique_ptr<SearchResultModel> resultModel;
    std::unique_ptr<SearchResultDelegate> delegate;
    QImage image;
};

// Nanoseconds per iteration, kept for the ratio lines.
void record(const std::string& what, bool ours, const QElapsedTimer& timer, const benchmark::State& state)
{
    benchratio::Pair& p = benchratio::pairs()[what];
    (ours ? p.ours : p.reference) = double(timer.nsecsElapsed()) / double(std::max<int64_t>(1, state.iterations()));
}

void firstPaint(benchmark::State& state, bool calligraphic)
{
    if (calligraphic)
        resultRows();
    else
        plainRows();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        Table t(calligraphic);
        t.paint();
        benchmark::DoNotOptimize(t.image.constBits());
    }
    record("10000-row result, first paint (the view over rows built before, one full paint)", calligraphic, timer,
           state);
}

void repaint(benchmark::State& state, bool calligraphic)
{
    Table t(calligraphic);
    t.paint();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        t.paint();
        benchmark::DoNotOptimize(t.image.constBits());
    }
    record("10000-row result, full repaint", calligraphic, timer, state);
}

void scrollTenPages(benchmark::State& state, bool calligraphic)
{
    Table t(calligraphic);
    t.paint();
    QScrollBar* bar = t.view.verticalScrollBar();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        bar->setValue(0);
        for (int page = 0; page < 10; ++page) {
            bar->setValue(bar->value() + bar->pageStep());
            t.paint();
        }
        benchmark::DoNotOptimize(t.image.constBits());
    }
    record("10000-row result, ten-page scroll", calligraphic, timer, state);
}

void BM_ResultTable_FirstPaint(benchmark::State& s)
{
    firstPaint(s, true);
}
void BM_PlainTable_FirstPaint(benchmark::State& s)
{
    firstPaint(s, false);
}
void BM_ResultTable_Repaint(benchmark::State& s)
{
    repaint(s, true);
}
void BM_PlainTable_Repaint(benchmark::State& s)
{
    repaint(s, false);
}
void BM_ResultTable_Scroll10Pages(benchmark::State& s)
{
    scrollTenPages(s, true);
}
void BM_PlainTable_Scroll10Pages(benchmark::State& s)
{
    scrollTenPages(s, false);
}
BENCHMARK(BM_ResultTable_FirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTable_FirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultTable_Repaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTable_Repaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultTable_Scroll10Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTable_Scroll10Pages)->Unit(benchmark::kMillisecond);

// --- search inside results ---------------------------------------------

const char* const kChainWords[] = {"الله", "رسول", "قال", "عن", "حدثنا"};

QMap<QString, QString> wordTerm(const char* word)
{
    return {{"_entityType", "text"}, {"_connectionType", "and"}, {"searchString", QString::fromUtf8(word)},
            {"allWords", "true"},    {"exactSequence", "false"}, {"completeWords", "true"}};
}

struct Chain {
    QMap<QString, SearchResultRecord> records;
    QString last;
};

// A chain of stored searches: the first over the whole content tree, each later one inside the one before.
Chain makeChain(HadithApplication* app, int depth)
{
    Chain chain;
    QString previous;
    for (int d = 0; d < depth; ++d) {
        SearchResultRecord r;
        r.id = QUuid::createUuid().toString();
        r.terms = {wordTerm(kChainWords[d % 5])};
        if (d == 0) {
            r.domain = searchscope::contentTreeScope(app, {});
        } else {
            r.domain.domainId = previous;
            r.domain.domainType = SearchDomain::EarlierResult;
            r.domain.isNull = false;
        }
        r.isNull = false;
        chain.records.insert(r.id, r);
        previous = r.id;
    }
    chain.last = previous;
    return chain;
}

HadithApplication* theApp = nullptr;

// The chain's pairs print apart from the table's, in microseconds.
std::map<std::string, benchratio::Pair>& chainPairs()
{
    static std::map<std::string, benchratio::Pair> m;
    return m;
}

std::string chainName(const benchmark::State& state)
{
    return "search inside results, chain of depth " + std::to_string(state.range(0)) + " plus a new term";
}

void chainSearch(benchmark::State& state)
{
    if (!theApp) {
        state.SkipWithError("no application on the sample data");
        return;
    }
    const Chain chain = makeChain(theApp, int(state.range(0)));
    const searchscope::RecordLookup lookup = [&chain](const QString& id, SearchResultRecord& out) {
        if (!chain.records.contains(id))
            return false;
        out = chain.records.value(id);
        return true;
    };
    int rowsFound = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        QueryTerms terms{wordTerm("بن")};
        Ref<QueryResult> scope = searchscope::resolveResultChain(chain.last, terms, lookup);
        Ref<SearchResult> r = theApp->doSearch(terms, scope);
        rowsFound = r.isNull() ? -1 : r->rowCount();
    }
    chainPairs()[chainName(state)].ours = double(timer.nsecsElapsed()) / double(state.iterations());
    state.counters["rows"] = rowsFound;
}

// What a filter over the rows already found would do: the newest term alone, and-ed with the earlier texts.
void filterFoundRows(benchmark::State& state)
{
    if (!theApp) {
        state.SkipWithError("no application on the sample data");
        return;
    }
    const Chain chain = makeChain(theApp, int(state.range(0)));
    QueryTerms chainTerms;
    Ref<QueryResult> scope =
        searchscope::resolveResultChain(chain.last, chainTerms, [&chain](const QString& id, SearchResultRecord& out) {
            out = chain.records.value(id);
            return chain.records.contains(id);
        });
    Ref<SearchResult> earlier = theApp->doSearch(chainTerms, scope);
    Ref<QueryResult> found = theApp->getIndexer()->createEmptyResult(QStringLiteral("text"));
    for (int r = 0; r < earlier->rowCount(); ++r)
        found->add(earlier->data[0][r]);
    int rowsFound = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        Ref<SearchResult> r = theApp->doSearch({wordTerm("بن")}, found);
        rowsFound = r.isNull() ? -1 : r->rowCount();
    }
    chainPairs()[chainName(state)].reference = double(timer.nsecsElapsed()) / double(state.iterations());
    state.counters["rows"] = rowsFound;
}
BENCHMARK(chainSearch)->Name("BM_SearchInResultChain")->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(filterFoundRows)->Name("BM_FilterFoundRows")->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);

// --- the application on a private copy of the sample data --------------

QString programFile(const QString& name)
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() + QLatin1Char('/') + name;
}

bool copyTree(const QString& from, const QString& to)
{
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

bool writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(programFile(name));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// --- rows against the query on a corpus ---------------------------------

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QueryTerm narratorTerm(int person)
{
    return {{"_entityType", "chains"},
            {"chain", QString::number(person)},
            {"order", "nonconsequent"},
            {"view-type", "hadith"}};
}

// The narrator of the most texts among the first hundred persons, or ZVN_BENCH_RESULTS_PERSON.
int busiestNarrator(HadithApplication* app)
{
    bool given = false;
    const int chosen = qEnvironmentVariableIntValue("ZVN_BENCH_RESULTS_PERSON", &given);
    if (given)
        return chosen;
    const Ref<EntityProcessor> chains = app->getEntityProcessor(QStringLiteral("chains"));
    int best = 0, bestCount = 0;
    for (int person = 1; person <= 100; ++person) {
        Ref<QueryResult> r;
        QString title;
        chains->query(narratorTerm(person), r, title);
        const int n = r.isNull() ? 0 : r->count();
        if (n > bestCount)
            best = person, bestCount = n;
    }
    return best;
}

void timeRowsAgainstQuery(HadithApplication* app, const std::string& what, const QueryTerm& term)
{
    const Ref<EntityProcessor> processor = app->getEntityProcessor(term.value(QStringLiteral("_entityType")));
    if (processor.isNull()) {
        std::fprintf(stderr, "%s: no processor\n", what.c_str());
        return;
    }
    const int runs = 9;
    int found = 0;
    // Warm: the processor's loading job and the first use of each structure.
    Ref<SearchResult> warm = app->doSearch({term}, Ref<QueryResult>());
    const double query = medianMs(runs, [&] {
        Ref<QueryResult> r;
        QString title;
        processor->query(term, r, title);
        found = r.isNull() ? 0 : r->count();
    });
    Ref<SearchResult> result;
    const double search = medianMs(runs, [&] { result = app->doSearch({term}, Ref<QueryResult>()); });
    // The tab as the main window shows it: its widgets, then the timer's first two ticks (the columns
    // sized to their contents, then the first rows sized from their line counts).
    std::vector<double> w, z;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        SearchResultView view(result, nullptr);
        view.resize(1000, 700);
        view.show();
        w.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        QMetaObject::invokeMethod(&view, "AdjustResultView", Qt::DirectConnection);
        QMetaObject::invokeMethod(&view, "AdjustResultView", Qt::DirectConnection);
        z.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(w.begin(), w.end());
    std::sort(z.begin(), z.end());
    const double widgets = w[w.size() / 2], sizing = z[z.size() / 2];
    // The search is the query, then the rows built from its answer.
    const double rows = std::max(0.0, search - query) + sizing;
    std::printf("%s (%d texts, %d rows): rows %.2f ms (search %.2f with its query, less the query, plus the tab's "
                "sizing %.2f), query %.2f ms, ratio %.2f (rows divided by query; at or below 1: the rows cost at "
                "most the query); the tab's widgets %.2f ms besides\n",
                what.c_str(), found, result.isNull() ? 0 : result->rowCount(), rows, search, sizing, query,
                query > 0 ? rows / query : 0.0, widgets);
}

int runRowsAgainstQuery(HadithApplication* app)
{
    const int person = busiestNarrator(app);
    if (person == 0) {
        std::fprintf(stderr, "bench_results: no narrator found in the corpus\n");
        return 1;
    }
    timeRowsAgainstQuery(app, "narrator search (person " + std::to_string(person) + ")", narratorTerm(person));
    for (const char* word : {"حدثنا", "رسول", "صلاة"})
        timeRowsAgainstQuery(app, std::string("full-text search \"") + word + "\"", wordTerm(word));
    return 0;
}

struct Args {
    int argc = 1;
    char name[16] = "bench_results";
    char* argv[2] = {name, nullptr};
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Segments of this run's own, so a running viewer or test never stops the start.
    qputenv("ZVN_SEGMENT_SUFFIX", QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1());
    if (shaper().failed) {
        std::fprintf(stderr, "staged shaper archive missing\n");
        return 1;
    }
    if (rows().isEmpty()) {
        std::fprintf(stderr, "no sample texts in %s\n", ZVN_SAMPLE_TEXTS);
        return 1;
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    const QString corpus = qEnvironmentVariable("ZVN_BENCH_RESULTS_DATA");
    // A linked corpus keeps its caches for the next run; only the link goes.
    auto clearData = [&corpus] {
        if (corpus.isEmpty())
            QDir(programFile("data")).removeRecursively();
        else
            QFile::remove(programFile("data"));
    };
    clearData();
    std::unique_ptr<QSharedMemory> controller;
    const char* failed = nullptr;
    const bool placed = corpus.isEmpty() ? copyTree(QStringLiteral(ZVN_STAGE_DATA), programFile("data"))
                                         : QFile::link(QDir(corpus).absolutePath(), programFile("data"));
    if (!placed || !writeFile("zvn-ver.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version>2.0.0</version>\n"))
        failed = "the copy of the sample data";
    const QString key = QStringLiteral("zvn-bench-results-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    controller.reset(new QSharedMemory(segmentKey(key)));
    if (!failed && (!controller->create(100) || !writeFile("zvnc-k", key.toUtf8() + "\n")))
        failed = "the controller segment";
    const bool ready = !failed;
    setLogFileName(QStringLiteral("ZVNI.log"));
    QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    arabic.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(arabic);
    static Args args;
    HadithApplication* app = new HadithApplication(args.argc, args.argv);
    zvn::sql::registerSqliteDriver();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    bool ok = true;
    if (ready && app->initialize(ok) && ok)
        theApp = app;
    else
        std::fprintf(stderr, "the application did not start (%s): the chain benchmarks are skipped\n",
                     failed ? failed : "its initialisation");

    if (!corpus.isEmpty()) {
        const int rc = theApp ? runRowsAgainstQuery(theApp) : 1;
        delete app;
        clearData();
        return rc;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    benchratio::print("calligraphic result table", "plain QTableView", 1e-6, "ms");
    benchratio::pairs() = chainPairs();
    benchratio::print("re-run of the whole chain", "filtering the rows found", 1e-3, "us");
    delete app;
    clearData();
    return 0;
}
