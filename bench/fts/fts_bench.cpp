// Full-text queries over the scaled corpus (its synthetic texts draw words
// from the hunspell-ar lexicon): our engine against SQLite FTS5 (unicode61 over
// the texts folded and with their harakat removed), both built from the same
// texts in this run, FTS5's index merged after loading and its statement
// prepared once. Prints p50 and p95 per query class and engine, the hit
// counts, and one ratio line per class: our time divided by FTS5's. The
// few-hit classes take rare words of one synthetic text, where reading the
// query costs most. The phrases: three and two common words, two rare ones, and
// common words in an order no text writes (0 hits).
//
// --lexicon N adds a corpus of N texts of the real corpus's words with
// invented affixes (off by default).
//
//   fts_bench [--sizes 100000,1000000] [--db FILE] [--runs N] [--lexicon N] [Google Benchmark flags]
#include "ftssource.h"

#include "search/fts/crtsearch.h"
#include "search/fts/ftsfold.h"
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
#include <map>
#include <memory>
#include <random>
#include <set>

namespace {

// One query in both engines' notations. The pointers are not owned: they refer to string literals
// or to the keep list in main, and must stay valid until the registered benchmarks have run.
struct QueryClass {
    const char* name;
    const char* words;
    // Search... bits for our engine; 0 asks for a plain single-word search.
    int flags;
    const char* fts5; // MATCH expression
    bool sameRule;    // our rule and FTS5's find the same texts
};

// Words of the real corpus that the scaled texts recombine.
const QueryClass kClasses[] = {
    {"rare word", "بالنيات", 0, "\"بالنيات\"", false},
    {"common word", "الله", 0, "\"الله\"", false},
    {"two words, all", "رسول الله", SearchAllWords, "\"رسول\" AND \"الله\"", false},
    {"three words, all", "قال رسول الله", SearchAllWords, "\"قال\" AND \"رسول\" AND \"الله\"", false},
    {"complete words", "رسول الله", SearchAllWords | SearchCompleteWords, "\"رسول\" AND \"الله\"", true},
    {"exact phrase", "قال رسول الله", SearchAllWords | SearchExactSequence | SearchCompleteWords, "\"قال رسول الله\"",
     true},
    {"two-word phrase", "رسول الله", SearchAllWords | SearchExactSequence | SearchCompleteWords, "\"رسول الله\"", true},
};

// Common words in an order no text writes them: the first that FTS5 finds in no text is the 0-hit phrase class.
const char* const kNoHitPhrases[] = {"الله رسول", "عليه الله صلى", "وسلم عليه الله صلى"};

// What FTS5 gets: the text folded as our index folds it, without harakat and madda.
QString stripHarakat(const QString& s)
{
    QString out;
    out.reserve(s.size());
    // The marks go after folding. U+064B to U+0653 are the vowel signs up to the madda; U+0640,
    // the tatweel, and U+0670, the superscript alef, lie outside that range and are tested singly.
    // Query words taken from a text pass through here too, so they match what FTS5 was given.
    for (QChar c : fts::foldText(s))
        if (!(c.unicode() == 0x0640 || c.unicode() == 0x0670 || (c.unicode() >= 0x064B && c.unicode() <= 0x0653)))
            out.append(c);
    return out;
}

// What measure() finds for one engine and one class; the percentiles are in milliseconds.
struct Result {
    QString engine, cls;
    int hits = 0;
    double p50 = 0, p95 = 0;
};

// Takes the nearest rank of a sorted copy, so the caller's order is kept. For 30 runs p50 reads
// index 15 (0.5 * 29 + 0.5) and p95 index 28 (27.55 + 0.5, truncated). The minimum keeps the index
// inside the vector, and no samples give 0.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[size_t(std::min<double>(v.size() - 1, p * (v.size() - 1) + 0.5))];
}

// One set of texts indexed by both engines. Either build() or buildLexicon() must succeed, once,
// before runOurs() and runFts5() are used. The engine is declared after dir and so is destroyed
// first, before the directory holding its index files is deleted.
struct Corpus {
    QTemporaryDir dir;
    CRTSearch engine;
    // Numbers of the collections that loaded; runOurs() searches exactly these.
    QList<qint32> books;
    sqlite3* fts = nullptr;
    int texts = 0;

    ~Corpus()
    {
        // The statement goes first: sqlite3_close refuses a connection that still has unfinalized
        // statements. Both calls accept null, so a corpus whose build stopped early is destroyed
        // the same way.
        sqlite3_finalize(match);
        sqlite3_close(fts);
    }

    bool build(const QString& db)
    {
        QElapsedTimer t;
        t.start();
        FtsIndexWriter w;
        FtsSourceCounts counts;
        QString error;
        // The reader feeds the writer, and the || skips writing after a failed read, so error
        // belongs to the step that failed.
        if (!readFtsSource(db, "text", &w, &counts, &error) || !w.write(dir.path() + "/text", &error)) {
            std::fprintf(stderr, "fts_bench: %s\n", qPrintable(error));
            return false;
        }
        texts = counts.records;
        // restart() returns the elapsed time and begins the next phase, so writing, loading and
        // the FTS5 build are each reported separately.
        std::printf("  our index: %d texts, %d words, written in %lld ms\n", texts, w.wordCount(),
                    static_cast<long long>(t.restart()));
        if (!engine.Initialize(dir.path() + "/text/dic"))
            return false;
        // Each .rid file stands for one collection, whose path is the file name without its
        // four-character suffix. Sorting by name fixes the numbering. A collection that does not
        // load leaves a gap: if the second fails, books holds 1, 3 and so on.
        const QStringList rids = QDir(dir.path() + "/text").entryList({"*.rid"}, QDir::Files, QDir::Name);
        for (int i = 0; i < rids.size(); ++i)
            if (engine.AddCollection(i + 1, dir.path() + "/text/" + rids[i].chopped(4)))
                books << i + 1;
        std::printf("  our index loaded in %lld ms\n", static_cast<long long>(t.restart()));

        sqlite3* src = nullptr;
        if (sqlite3_open_v2(db.toUtf8().constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return false;
        sqlite3_open(":memory:", &fts);
        // With remove_diacritics 0 the tokenizer does no diacritic folding of its own, so
        // stripHarakat() alone decides which marks FTS5 ignores.
        sqlite3_exec(fts, "create virtual table t using fts5(body, tokenize = 'unicode61 remove_diacritics 0')",
                     nullptr, nullptr, nullptr);
        // One transaction for all rows; otherwise each insert would commit by itself, which is far
        // slower.
        sqlite3_exec(fts, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* read = nullptr;
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(src, "select TextNumber, clearedText from dtXmlText", -1, &read, nullptr);
        sqlite3_prepare_v2(fts, "insert into t(rowid, body) values (?, ?)", -1, &insert, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, 1)));
            const QByteArray body = stripHarakat(text).toUtf8();
            // The rowid is the text's own number, so a hit identifies the text directly, as
            // GetRecordID does on our side.
            sqlite3_bind_int(insert, 1, sqlite3_column_int(read, 0));
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because body is destroyed at the end
            // of this round.
            sqlite3_bind_text(insert, 2, body.constData(), body.size(), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(read);
        sqlite3_finalize(insert);
        sqlite3_exec(fts, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(src);
        // Needs the rows committed and changes the index, so it stays inside the time reported for
        // FTS5.
        if (!mergeAndPrepare())
            return false;
        std::printf("  FTS5 index built and merged in %lld ms\n", static_cast<long long>(t.restart()));
        return true;
    }

    // Texts of the real corpus's words with attached prefixes and suffixes, word
    // frequencies falling off as in real text; deterministic.
    bool buildLexicon(const QString& db, int count)
    {
        QElapsedTimer t;
        t.start();
        sqlite3* src = nullptr;
        if (sqlite3_open_v2(db.toUtf8().constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return false;
        // The distinct words in order of first appearance. That position becomes a word's rank
        // below, so the query's order by TextNumber is part of what makes the corpus repeatable.
        QStringList base;
        {
            std::set<QString> seen;
            sqlite3_stmt* read = nullptr;
            sqlite3_prepare_v2(src, "select clearedText from dtXmlText order by TextNumber", -1, &read, nullptr);
            while (sqlite3_step(read) == SQLITE_ROW)
                for (const QString& w :
                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, 0))).split(' '))
                    if (!w.isEmpty() && seen.insert(w).second)
                        base << w;
            sqlite3_finalize(read);
        }
        sqlite3_close(src);
        // The leading bar yields an empty first entry, meaning no prefix, and the suffix list
        // works the same way. Each list has ten entries, matched by position to the ten weights
        // below; add to one and the other must follow.
        const QStringList prefixes = QString::fromUtf8("|وَ|فَ|بِ|لِ|كَ|وَبِ|فَلِ|أَ|سَ").split('|');
        const QStringList suffixes = QString::fromUtf8("|هُ|هَا|هُمْ|هِمْ|كُمْ|نَا|هُمَا|كَ|تُمْ").split('|');
        // The fixed seed repeats the same draws on a given standard library.
        std::mt19937 rng(25);
        // The weights of each list add up to 100, so a word stays without a prefix in 60 of 100
        // cases, likewise without a suffix, and entirely bare in about 36.
        std::discrete_distribution<int> prefix({60, 12, 6, 6, 5, 3, 2, 2, 2, 2});
        std::discrete_distribution<int> suffix({60, 10, 6, 5, 4, 4, 4, 2, 3, 2});
        std::vector<double> zipf;
        // Weight 1 / rank: the first word is drawn twice as often as the second and three times as
        // often as the third. The distribution scales the weights itself, so they need not add up
        // to 1.
        for (int i = 0; i < base.size(); ++i)
            zipf.push_back(1.0 / (i + 1));
        std::discrete_distribution<int> word(zipf.begin(), zipf.end());
        std::uniform_int_distribution<int> length(20, 60);
        FtsIndexWriter w;
        sqlite3_open(":memory:", &fts);
        sqlite3_exec(fts, "create virtual table t using fts5(body, tokenize = 'unicode61 remove_diacritics 0')",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(fts, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(fts, "insert into t(rowid, body) values (?, ?)", -1, &insert, nullptr);
        std::set<QString> distinct;
        for (int r = 0; r < count; ++r) {
            QStringList words;
            for (int n = length(rng); n > 0; --n) {
                const QString form = prefixes[prefix(rng)] + base[word(rng)] + suffixes[suffix(rng)];
                words << form;
                distinct.insert(form);
            }
            const QString text = words.join(' ');
            // Kept because main takes its query words from one of these texts.
            lexiconTexts.push_back(text);
            // Our writer gets the text with its harakat and FTS5 the stripped form, both under the
            // number r + 1.
            w.addText("lexicon", r + 1, text);
            const QByteArray body = stripHarakat(text).toUtf8();
            sqlite3_bind_int(insert, 1, r + 1);
            sqlite3_bind_text(insert, 2, body.constData(), body.size(), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(fts, "commit", nullptr, nullptr, nullptr);
        if (!mergeAndPrepare())
            return false;
        QString error;
        // The order matters: the files must be written before the dictionary is loaded, and the
        // dictionary is loaded before the collection. The last path part is the name given to
        // addText.
        if (!w.write(dir.path() + "/lexicon", &error) || !engine.Initialize(dir.path() + "/lexicon/dic")
            || !engine.AddCollection(1, dir.path() + "/lexicon/lexicon")) {
            std::fprintf(stderr, "fts_bench: %s\n", qPrintable(error));
            return false;
        }
        books << 1;
        texts = count;
        std::printf("  lexicon corpus: %d texts, %zu distinct forms of %d real words, %d words in our "
                    "dictionary; both indexes built in %lld ms\n",
                    count, distinct.size(), int(base.size()), w.wordCount(), static_cast<long long>(t.elapsed()));
        return true;
    }
    std::vector<QString> lexiconTexts;

    // The full-text processor's work: parse, then search every book and map the hits to ids.
    int runOurs(const QueryClass& q)
    {
        // Filled by GetWordIDs and then shared by the searches of all books, so it is released
        // once, after the loop. A query that cannot be parsed returns -1, which no FTS5 count can
        // equal.
        SSearchParameters p{nullptr, nullptr, 0, q.flags};
        if (!engine.GetWordIDs(QString::fromUtf8(q.words), &p))
            return -1;
        int total = 0;
        for (qint32 b : books) {
            // Search allocates the hit list and the caller releases it with free(), once per book.
            // A book whose search returns false adds nothing to the total.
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

    // As a program would use FTS5: its index merged into one segment after
    // loading, and the query statement prepared once.
    bool mergeAndPrepare()
    {
        // FTS5 takes commands as inserts into the column named after the table; optimize merges
        // the index into one segment. The statement is prepared after that and reused for each
        // query.
        if (sqlite3_exec(fts, "insert into t(t) values('optimize')", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        return sqlite3_prepare_v2(fts, "select rowid from t where t match ?", -1, &match, nullptr) == SQLITE_OK;
    }

    int runFts5(const QueryClass& q)
    {
        // A statement that has been stepped must be reset before a new value can be bound.
        // SQLITE_STATIC avoids a copy, which requires q.fts5 to outlive the stepping.
        sqlite3_reset(match);
        sqlite3_bind_text(match, 1, q.fts5, -1, SQLITE_STATIC);
        int total = 0;
        while (sqlite3_step(match) == SQLITE_ROW) {
            // Reads the rowid of each hit, so that FTS5 also delivers ids and not merely a count.
            benchmark::DoNotOptimize(sqlite3_column_int(match, 0));
            ++total;
        }
        return total;
    }
    sqlite3_stmt* match = nullptr;
};

// Both engines' runs of a class alternate, so a machine that gets busier or
// quieter during the class weighs on both alike.
std::pair<Result, Result> measure(const QueryClass& q, int runs, const std::function<int()>& ours,
                                  const std::function<int()>& fts5)
{
    Result r[2] = {{QStringLiteral("ours"), QString::fromUtf8(q.name)},
                   {QStringLiteral("fts5"), QString::fromUtf8(q.name)}};
    const std::function<int()>* run[2] = {&ours, &fts5};
    std::vector<double> ms[2];
    // Five untimed runs for each engine; the hit count comes from the first of them. The timed
    // runs below discard their results.
    for (int e = 0; e < 2; ++e) {
        r[e].hits = (*run[e])(); // warm-up: the first runs after a build touch cold pages
        for (int i = 0; i < 4; ++i)
            (*run[e])();
    }
    for (int i = 0; i < runs; ++i)
        for (int e = 0; e < 2; ++e) {
            QElapsedTimer t;
            t.start();
            (*run[e])();
            ms[e].push_back(t.nsecsElapsed() / 1e6);
        }
    for (int e = 0; e < 2; ++e) {
        r[e].p50 = percentile(ms[e], 0.50);
        r[e].p95 = percentile(ms[e], 0.95);
    }
    return {r[0], r[1]};
}

bool makeScaledDatabase(int size, const QString& path)
{
#ifdef ZVN_SAMPLEDATA_PROGRAM
    QProcess p;
    // The generator writes the database to path. The wait is limited to ten minutes, and a
    // timeout, a failed start or a nonzero exit code all end in false.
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
    QList<int> sizes{100000, 1000000};
    QString db;
    int runs = 30;
    // The scaled corpus draws its words from a real lexicon already; the
    // corpus of invented affixes is there on request.
    int lexicon = 0;
    // Arguments not recognised here are passed on to Google Benchmark, which expects the program
    // name in front.
    std::vector<char*> rest{argv[0]};
    // Each flag of this program consumes the argument after it. One that comes last, without a
    // value, fails the i + 1 < argc test and is passed on with the rest.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == "--sizes" && i + 1 < argc) {
            sizes.clear();
            for (const QString& s : QString::fromLatin1(argv[++i]).split(','))
                sizes << s.toInt();
        } else if (a == "--db" && i + 1 < argc) {
            db = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--lexicon" && i + 1 < argc) {
            lexicon = std::max(0, QString::fromLatin1(argv[++i]).toInt());
        } else if (a == "--runs" && i + 1 < argc) {
            // At least one run, so the percentiles have a sample.
            runs = std::max(1, QString::fromLatin1(argv[++i]).toInt());
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    // Holds each corpus until main returns: the registered benchmarks keep plain pointers to them
    // and run only at the very end.
    std::vector<std::unique_ptr<Corpus>> corpora;
    QTemporaryDir work;
    // Cleared when the engines disagree on a class marked sameRule; it decides the exit code,
    // while the remaining classes still run.
    bool ok = true;
    // Every class on one corpus: the table, then the same classes under Google Benchmark.
    auto runClasses = [&](std::unique_ptr<Corpus> c, const std::vector<QueryClass>& classes) {
        // One pass of every class on both engines first, so that no class pays for what the build left cold.
        for (const QueryClass& q : classes)
            for (int i = 0; i < 20; ++i) {
                c->runOurs(q);
                c->runFts5(q);
            }
        std::printf("\n%-24s %-6s %9s %9s %9s\n", "class", "engine", "hits", "p50 ms", "p95 ms");
        for (const QueryClass& q : classes) {
            const auto measured = measure(
                q, runs, [&] { return c->runOurs(q); }, [&] { return c->runFts5(q); });
            const Result& ours = measured.first;
            const Result& fts5 = measured.second;
            for (const Result& r : {ours, fts5})
                std::printf("%-24s %-6s %9d %9.4f %9.4f\n", q.name, qPrintable(r.engine), r.hits, r.p50, r.p95);
            // The warm-up counts are compared. Where the rules differ, unequal counts are expected
            // and only the times are of interest. A ratio of 0 stands for an FTS5 time too small
            // to divide by: 0.2 ms against 0.4 ms gives 0.50.
            const bool agree = ours.hits == fts5.hits;
            std::printf("%-24s ratio ours/FTS5 (our time divided by FTS5's; below 1: ours is faster) p50 %.2f "
                        "p95 %.2f%s\n",
                        q.name, fts5.p50 > 0 ? ours.p50 / fts5.p50 : 0, fts5.p95 > 0 ? ours.p95 / fts5.p95 : 0,
                        q.sameRule ? (agree ? ", counts agree" : ", COUNTS DIFFER") : " (rules differ)");
            if (q.sameRule && !agree)
                ok = false;
        }
        // Taken before c is moved into corpora; the Corpus itself does not move, so the pointer
        // stays good. Each lambda copies q, whose strings live elsewhere.
        Corpus* cp = c.get();
        for (const QueryClass& q : classes) {
            // "two words, all" becomes two_words_all, and with the text count behind it the same
            // class on two corpora gets two names.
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
    };
    static std::vector<QByteArray> keep; // the classes point into these
    // Builds one class from a word list. For the words a and b, phrase gives FTS5 the single
    // quoted string "a b", otherwise "a" AND "b"; our engine gets a b in both cases and tells them
    // apart by flags.
    auto add = [&](std::vector<QueryClass>* out, const char* name, const QStringList& words, int flags, bool phrase,
                   bool same) {
        keep.push_back(words.join(' ').toUtf8());
        // Stays valid when keep grows: the vector relocates its QByteArray objects, but their
        // characters stay where they are on the heap.
        const char* w = keep.back().constData();
        QStringList quoted;
        for (const QString& x : words)
            quoted << "\"" + x + "\"";
        keep.push_back((phrase ? "\"" + words.join(' ') + "\"" : quoted.join(" AND ")).toUtf8());
        out->push_back({name, w, flags, keep.back().constData(), same});
    };
    // Few-hit classes from the words of one synthetic text (its lexicon words
    // are rare), typed without harakat.
    auto fewHitClasses = [&](const QString& path, std::vector<QueryClass>* classes) {
        sqlite3* src = nullptr;
        QString text;
        if (sqlite3_open_v2(path.toUtf8().constData(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            // The first text at or after a third of the highest number: for a maximum of 90000,
            // the first one numbered 30000 or more. Gaps in the numbering do no harm.
            sqlite3_prepare_v2(src,
                               "select clearedText from dtXmlText where TextNumber >= (select max(TextNumber) / 3 "
                               "from dtXmlText) order by TextNumber limit 1",
                               -1, &st, nullptr);
            if (st && sqlite3_step(st) == SQLITE_ROW)
                text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(src);
        // All words in text order, repeats included, because the phrase class needs true
        // neighbours.
        QStringList plain;
        for (const QString& w : text.split(' ', Qt::SkipEmptyParts))
            plain << stripHarakat(w);
        // Length stands in for rarity: distinct words of six or more letters after stripping.
        // Without the duplicate test, a two-word query could ask for one word twice.
        QStringList rare;
        for (const QString& w : plain)
            if (w.size() >= 6 && !rare.contains(w))
                rare << w;
        // Finds the first neighbours that both have five or more letters. Word lengths 3, 7, 4, 6,
        // 5 give pair = 3. Without such neighbours it stops at the last word, which the next test
        // catches.
        int pair = 0;
        while (pair + 1 < plain.size() && (plain[pair].size() < 5 || plain[pair + 1].size() < 5))
            ++pair;
        // Checked before anything is added, so on false the class list is unchanged and the caller
        // can carry on with the other classes.
        if (rare.size() < 3 || pair + 1 >= plain.size())
            return false;
        const int whole = SearchAllWords | SearchCompleteWords;
        add(classes, "few: two rare, all", rare.mid(0, 2), SearchAllWords, false, false);
        add(classes, "few: two rare, complete", rare.mid(0, 2), whole, false, true);
        add(classes, "few: three rare, complete", rare.mid(0, 3), whole, false, true);
        // These two words stand side by side in the chosen text, so the phrase is one that a text
        // really contains.
        add(classes, "few: rare phrase", plain.mid(pair, 2), whole | SearchExactSequence, true, true);
        return true;
    };
    // A database given with --db replaces the sizes: the loop then runs once, and its 0 is not
    // used.
    const QList<int> runSizes = db.isEmpty() ? sizes : QList<int>{0};
    QString firstDb;
    for (int size : runSizes) {
        QString path = db;
        if (path.isEmpty()) {
            path = work.path() + QString("/scaled-%1.bin").arg(size);
            std::printf("corpus of %d texts\n", size);
            if (!makeScaledDatabase(size, path))
                return 1;
        }
        if (firstDb.isEmpty())
            firstDb = path;
        auto c = std::make_unique<Corpus>();
        if (!c->build(path))
            return 1;
        // The fixed classes come first, so every index from std::size(kClasses) on is a class
        // derived from this corpus; the listing below relies on that.
        std::vector<QueryClass> classes(std::begin(kClasses), std::end(kClasses));
        for (const char* phrase : kNoHitPhrases) {
            const QStringList words = QString::fromUtf8(phrase).split(' ');
            std::vector<QueryClass> probe;
            add(&probe, "0-hit phrase", words, SearchAllWords | SearchExactSequence | SearchCompleteWords, true, true);
            // FTS5 alone chooses the phrase. Our engine is held to the same 0 later, since the
            // class is marked sameRule. If each candidate occurs somewhere, the class is left out.
            if (c->runFts5(probe.front()) == 0) {
                classes.push_back(probe.front());
                break;
            }
        }
        if (!fewHitClasses(path, &classes))
            std::fprintf(stderr, "fts_bench: no text with rare words for the few-hit classes\n");
        for (size_t k = std::size(kClasses); k < classes.size(); ++k)
            std::printf("  %-26s \"%s\"\n", classes[k].name, classes[k].words);
        runClasses(std::move(c), classes);
    }
    // The lexicon corpus draws its words from the first database used above, so it needs that path
    // as well as --lexicon.
    if (lexicon > 0 && !firstDb.isEmpty()) {
        std::printf("\nlexicon corpus of %d texts\n", lexicon);
        auto c = std::make_unique<Corpus>();
        if (!c->buildLexicon(firstDb, lexicon))
            return 1;
        // Query words from one text, typed without harakat: forms with an affix are rare.
        QStringList plain;
        // A text a third of the way in: 3000 texts give index 1000, and a single text gives index
        // 0, so the index is in range.
        for (const QString& w : c->lexiconTexts[size_t(lexicon / 3)].split(' '))
            plain << stripHarakat(w);
        QStringList rare;
        for (const QString& w : plain)
            if (w.size() >= 6 && !rare.contains(w))
                rare << w;
        int pair = 0;
        while (pair + 1 < plain.size() && (plain[pair].size() < 5 || plain[pair + 1].size() < 5))
            ++pair;
        std::vector<QueryClass> classes;
        // Unlike the few-hit classes above, which are skipped with a message, missing query words
        // end the program here.
        if (rare.size() < 3 || pair + 1 >= plain.size()) {
            std::fprintf(stderr, "fts_bench: the lexicon text has too few rare words\n");
            return 1;
        }
        const int whole = SearchAllWords | SearchCompleteWords;
        add(&classes, "lex: two rare, all", rare.mid(0, 2), SearchAllWords, false, false);
        add(&classes, "lex: two rare, complete", rare.mid(0, 2), whole, false, true);
        add(&classes, "lex: three rare, complete", rare.mid(0, 3), whole, false, true);
        add(&classes, "lex: rare phrase", plain.mid(pair, 2), whole | SearchExactSequence, true, true);
        // Two words without affixes for contrast with the long forms above, once as separate words
        // and once as a phrase.
        add(&classes, "lex: rasul allah, all", QString::fromUtf8("رسول الله").split(' '), SearchAllWords, false, false);
        add(&classes, "lex: rasul allah, phrase", QString::fromUtf8("رسول الله").split(' '),
            whole | SearchExactSequence, true, true);
        for (const QueryClass& q : classes)
            std::printf("  %-26s \"%s\"\n", q.name, q.words);
        runClasses(std::move(c), classes);
    }
    // Runs what runClasses registered, after all tables are printed and while corpora still owns
    // the indexes.
    benchmark::RunSpecifiedBenchmarks();
    // Differing hit counts under the same rule make the program fail, so a script can use it as a
    // check.
    return ok ? 0 : 1;
}
