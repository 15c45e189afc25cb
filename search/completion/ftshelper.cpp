/*
 * Suggests completions of a typed word and continuations of a typed line, from two indexes over
 * the texts in dtXmlText: one of characters within words, one of runs of words. build() counts the
 * texts in parallel runs, merges them and writes both indexes to one file; load() reads that file
 * back and swaps the result in. A start tries load() first and builds when that fails, either in
 * the caller's thread or in a background job. The loaded indexes are shared with getSuggestions()
 * under the `indexes` mutex, and `stopping` is polled so that a long build can end early.
 */
#include "search/completion/ftshelper.h"

#include "core/checksumfile.h"
#include "core/preferencesfile.h"
#include "core/progressproxy.h"
#include "core/workparts.h"
#include "query/ngram/bufferedreader.h"
#include "query/ngram/ngram2builder.h"
#include "query/ngram/ngrambuilder.h"
#include "query/ngram/normalise.h"
#include "query/ngram/streamcheck.h"
#include "storage/cache/cachefile.h"
#include "storage/db/textruns.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <QSqlQuery>
#include <QVariant>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <vector>

const char* const ftsHelperSettingsKey = "FTSHSettings";

IFTSHelperHost::~IFTSHelperHost() = default;

namespace {

const QChar wordStart(0x0024); // "$" marks the start of a word in the character index

void writeInts(QDataStream& out, const QVector<int>& v)
{
    out << qint32(v.size());
    zvn::ngram_detail::IntWriter w(out);
    for (int x : v)
        w.put(x);
}

// Reads what writeInts wrote. The values are taken as one raw block and converted in place, so the
// count has to be checked against the bytes left before the vector is sized by it.
bool readInts(QDataStream& in, QVector<int>& v)
{
    qint32 n = 0;
    in >> n;
    if (!zvn::countFits(in, n, 4))
        return false;
    v.resize(n);
    // The cache format is big-endian (setCacheStreamFormat).
    if (n > 0 && in.readRawData(reinterpret_cast<char*>(v.data()), n * 4) != n * 4) {
        in.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    qFromBigEndian<qint32>(v.constData(), n, v.data());
    return in.status() == QDataStream::Ok;
}

// A record takes 12 bytes: the two halves of the key and the run id, 4 bytes each, as build()
// writes them.
bool readKeys(QDataStream& in, zvn::RunKeys& keys, int runCount, const std::shared_ptr<const MappedFile>& inPlace)
{
    qint32 n = 0;
    in >> n;
    if (!zvn::countFits(in, n, 12))
        return false;
    return keys.read(in, quint32(n), runCount, inPlace);
}

} // namespace

FTSHelper::FTSHelper(const QString& name, QObject* parent, IFTSHelperHost* host)
    : QObject(parent), name(name), host(host)
{
}

// The job works on this object's members, so they must not go before it has ended.
FTSHelper::~FTSHelper()
{
    job.waitForFinished();
}

// The host is the one the constructor was given, so the pointer that a running job uses keeps its
// value; only the ownership moves here.
void FTSHelper::adoptHost(std::unique_ptr<IFTSHelperHost> owned)
{
    ownedHost = std::move(owned);
    host = ownedHost.get();
}

// The host is handed over only once the helper has started. On failure the helper is already
// deleted when null comes back, and the host goes with this call's argument.
FTSHelper* startFtsHelper(QObject* parent, std::unique_ptr<IFTSHelperHost> host,
                          std::function<void(qint32, qint32)> progress, FtsHelperFailure failed)
{
    FTSHelper* helper = startFtsHelper(parent, host.get(), std::move(progress), std::move(failed));
    if (helper)
        helper->adoptHost(std::move(host));
    return helper;
}

FTSHelper* startFtsHelper(QObject* parent, IFTSHelperHost* host, std::function<void(qint32, qint32)> progress,
                          FtsHelperFailure failed)
{
    auto* helper = new FTSHelper(QStringLiteral("fth"), parent, host);
    // The signal comes from a pool thread during a background build. With the helper as context
    // the callback is queued to the helper's own thread, which needs a running event loop.
    if (progress)
        QObject::connect(helper, &FTSHelper::progress, helper, progress);
    // A direct connection runs the callback at once in the emitting thread, here the pool's. It
    // must not touch widgets or anything else bound to the main thread.
    if (failed)
        QObject::connect(helper, &FTSHelper::loadFailed, helper, std::move(failed), Qt::DirectConnection);
    if (!helper->initializeInBackground()) {
        host->writeLog(QStringLiteral("HadithApplication::initialize() failed to initialize full text search helper."));
        delete helper;
        return nullptr;
    }
    return helper;
}

// An `n` of -1 takes the run length from the preferences, or 3 without them; another value is used
// as it stands. True is also the answer when suggestions are switched off, so it does not prove
// that an index is loaded.
bool FTSHelper::initialize(qint32 n, bool rebuild)
{
    // The loading job writes the same file and indexes.
    job.waitForFinished();
    const int previousOrder = order;
    if (n == -1) {
        bool on = true;
        int count = 3;
        if (PreferencesFile* prefs = host->preferences())
            prefs->getFlagCount(QLatin1String(ftsHelperSettingsKey), on, count);
        order = count;
        if (!on)
            return true; // suggestions off: nothing loaded, nothing found
    } else {
        order = n;
    }
    indexPath = host->dataFile(QStringLiteral("%1.ng").arg(name));
    if (rebuild) {
        // A cancelled or failed rebuild keeps the old file and the loaded
        // index; the run length must keep matching them.
        if (build() && load())
            return true;
        order = previousOrder;
        return false;
    }
    // load() refuses a file written for another run length. With a file of order 3 and `order` now
    // 4 it answers false at the header, and the build below replaces the file.
    if (load())
        return true;
    return build() && load();
}

// Returns before the index is there. True means that the job was started or that suggestions are
// off; a later failure is told by loadFailed.
bool FTSHelper::initializeInBackground()
{
    bool on = true;
    int count = 3;
    if (PreferencesFile* prefs = host->preferences())
        prefs->getFlagCount(QLatin1String(ftsHelperSettingsKey), on, count);
    order = count;
    if (!on)
        return true;
    indexPath = host->dataFile(QStringLiteral("%1.ng").arg(name));
    // The first window does not need it: suggestions come when the reader
    // types. The first start builds it here too, after the window shows.
    const bool present = QFileInfo::exists(indexPath) && QFileInfo::exists(checksum::sumsPath(indexPath));
    // Cleared before the job starts: a quick job could otherwise set it first and have it
    // overwritten.
    ready = false;
    job = QtConcurrent::run(host->jobPool(), [this, present]() {
        bool ok = present && load();
        if (!ok) {
            host->logMessage(
                QStringLiteral("FTSHelper"),
                present ? QStringLiteral("%1 is damaged or of another run length; building it again").arg(indexPath)
                        : QStringLiteral("%1 is missing; building it").arg(indexPath));
            ok = build() && load();
        }
        // Set after a failure too, so it says that the attempt is over, not that there are words
        // to suggest.
        ready = true;
        if (!ok && stopping) {
            host->logMessage(
                QStringLiteral("FTSHelper"),
                QStringLiteral("building %1 stopped at the quit; the next start builds it").arg(indexPath));
            return false;
        }
        if (!ok)
            emit loadFailed(QStringLiteral("%1 could not be loaded nor built").arg(indexPath));
        return ok;
    });
    host->addBackgroundTask(QStringLiteral("FTSHelper::load"), job);
    return true;
}

// False tells the build to give up, either because the program is stopping or because the user
// cancelled at the proxy. The proxy is optional; without one only `stopping` can end the build.
bool FTSHelper::reportProgress(int done, int total)
{
    if (stopping)
        return false;
    emit progress(done, total);
    if (!progressProxy)
        return true;
    progressProxy->updateProgress(done, total);
    return !progressProxy->wasCanceled();
}

namespace {

// What one worker brings back for its slice of the texts. The number of texts lets the merging
// side advance the progress by texts rather than by slices.
struct TextsRun {
    NGram2Builder::Run counts;
    int texts = 0;
};

} // namespace

// Counts, indexes, sorts, and only then writes, so every false return before the write leaves the
// old file alone. It does not change the loaded indexes; the callers run load() afterwards. An
// empty text table counts as a failure.
bool FTSHelper::build()
{
    QElapsedTimer timer;
    timer.start();
    QSqlDatabase db = host->database();
    if (!db.isValid())
        return false;
    QSqlQuery countQuery(db);
    if (!countQuery.exec(QStringLiteral("select count(*) from dtXmlText")) || !countQuery.next())
        return false;
    const int total = countQuery.value(0).toInt();
    if (total == 0)
        return false;
    QVector<qint32> keys;
    {
        QSqlQuery numbers(db);
        numbers.setForwardOnly(true);
        if (!numbers.exec(QStringLiteral("select TextNumber from dtXmlText order by TextNumber")))
            return false;
        keys.reserve(total);
        while (numbers.next())
            keys.append(numbers.value(0).toInt());
    }

    const int maxOrder = order;
    NGram2Builder model;
    QVector<int> wordTokens; // token ids of the words of two letters or more, in order of first appearance
    int done = 0;
    qint64 mergeMs = 0;
    const auto runs = textruns::cut(host, keys, 1000);
    // The first callback fills a run of its own through the connection it is handed. The second
    // changes `model`, `wordTokens` and `done` without a lock, so it must be called for one run at
    // a time, and in text order for the token ids to follow first appearance.
    const bool counted = textruns::forRuns<TextsRun>(
        host, runs,
        [maxOrder](QSqlDatabase& runDb, qint32 first, qint32 last, TextsRun* run) {
            QSqlQuery rows(runDb);
            rows.setForwardOnly(true);
            rows.prepare(QStringLiteral(
                "select TextNumber, ClearedText from dtXmlText where TextNumber between ? and ? order by TextNumber"));
            rows.addBindValue(first);
            rows.addBindValue(last);
            if (!rows.exec())
                return false;
            while (rows.next()) {
                run->counts.add(
                    zvn::removeDiacritics(rows.value(1).toString()).split(QLatin1Char(' '), Qt::SkipEmptyParts),
                    maxOrder);
                ++run->texts;
            }
            run->counts.doneAdding();
            return true;
        },
        [&](TextsRun& run) {
            QElapsedTimer merging;
            merging.start();
            QVector<int> fresh;
            // `fresh` receives the ids of tokens the model did not have yet, so a word enters
            // `wordTokens` once however many runs contain it.
            model.merge(run.counts, &fresh);
            mergeMs += merging.elapsed();
            for (int id : qAsConst(fresh))
                if (model.tokens.at(id).length() >= 2)
                    wordTokens.append(id);
            for (int i = 0; i < run.texts; ++i)
                if (++done % progressBatch == 0 && !reportProgress(done, total))
                    return false;
            return true;
        });
    if (!counted)
        return false;
    const qint64 countedMs = timer.elapsed();

    // Word ids from 1 in order of first appearance; the character index takes
    // the words in string order.
    std::vector<int> byWord(size_t(wordTokens.size()));
    for (int i = 0; i < wordTokens.size(); ++i)
        byWord[size_t(i)] = i;
    // Positions are sorted, not words: a word keeps its place in `wordTokens`, and with it its id,
    // while the character index gets the words in string order.
    std::sort(byWord.begin(), byWord.end(),
              [&](int a, int b) { return model.tokens.at(wordTokens.at(a)) < model.tokens.at(wordTokens.at(b)); });
    NGramBuilder<QChar> chars;
    std::vector<QChar> letters;
    // The count starts over, now against the number of words instead of texts, so a progress
    // display runs through twice.
    done = 0;
    for (const int i : byWord) {
        const QString& word = model.tokens.at(wordTokens.at(i));
        letters.assign(1, wordStart);
        letters.insert(letters.end(), word.cbegin(), word.cend());
        // The word at position 4 gets id 5. A word "abc" goes in as the four characters "$abc",
        // which lets a search that begins with "$" match word beginnings only.
        chars.add(i + 1, letters.data(), int(letters.size()));
        if (++done % progressBatch == 0 && !reportProgress(done, int(byWord.size())))
            return false;
    }

    const qint64 charsMs = timer.elapsed();
    if (stopping)
        return false;
    // The dictionary and the run keys go out as QDataStream writes a map,
    // largest key first: sorted on all cores before the file is opened.
    QVector<int> byToken(model.tokens.size());
    for (int i = 0; i < byToken.size(); ++i)
        byToken[i] = i;
    std::vector<QVector<int>> levelCounts;
    std::vector<std::vector<zvn::RunShards::Keyed>> sortedRuns;
    // The two parts share the model: the sort reads its tokens while finish() fills the two level
    // lists. finish() must therefore leave the tokens as they are.
    workparts::run(2, [&](int part) {
        if (part == 0)
            std::sort(byToken.begin(), byToken.end(),
                      [&model](int a, int b) { return model.tokens.at(b) < model.tokens.at(a); });
        else
            model.finish(&levelCounts, &sortedRuns);
    });

    if (stopping)
        return false;
    // Written aside and renamed into place, so a failed write keeps the old file.
    const bool written = cachefile::writeStreamed(indexPath, [&](QDataStream& out) {
        // The order of everything written from here on is the file format. load() reads the same
        // sequence, so a change here needs the same change there and a new magic number, or old
        // files would be misread.
        out << qint16(fileMagic) << qint32(order);
        out << qint32(wordTokens.size());
        // The ids rise with the position, so walking backwards gives the largest key first without
        // a sort.
        for (int i = wordTokens.size() - 1; i >= 0; --i)
            out << qint32(i + 1) << model.tokens.at(wordTokens.at(i));
        chars.save(out);
        out << qint32(model.levelCount);
        writeInts(out, model.counts);
        // The dictionary goes out by token, then the same tokens once more by id, since look-ups
        // need both directions.
        out << qint32(byToken.size());
        for (int id : qAsConst(byToken))
            out << model.tokens.at(id) << qint32(id);
        out << qint32(model.tokens.size());
        for (const QString& t : qAsConst(model.tokens))
            out << t;
        for (int i = 1; i < model.levelCount; ++i) {
            if (stopping) {
                out.setStatus(QDataStream::WriteFailed); // nothing is left behind
                return;
            }
            writeInts(out, levelCounts[size_t(i)]);
            QVector<int>().swap(levelCounts[size_t(i)]);
            std::vector<zvn::RunShards::Keyed> runs;
            runs.swap(sortedRuns[size_t(i)]); // each level freed once written
            out << qint32(runs.size());
            zvn::ngram_detail::IntWriter w(out);
            for (const zvn::RunShards::Keyed& k : runs) {
                // A key of 7 << 32 | 3 with run id 20 is written as 7, 3, 20.
                w.put(qint32(k.first >> 32));
                w.put(qint32(quint32(k.first)));
                w.put(k.second);
            }
        }
    });
    if (!written)
        return false;
    host->logMessage(QStringLiteral("FTSHelper::build"),
                     QStringLiteral("%1: texts counted in %2 ms (%5 ms merging), characters indexed in %3 ms, "
                                    "written in %4 ms")
                         .arg(indexPath)
                         .arg(countedMs)
                         .arg(charsMs - countedMs)
                         .arg(timer.elapsed() - charsMs)
                         .arg(mergeMs));
    return true;
}

// Returns false for a file that is absent, damaged, or of another format or run length, and the
// caller then builds anew. The checks along the way keep a bad count from causing huge allocations
// before the sum can be compared at the very end.
bool FTSHelper::load()
{
    // Parsed as it is read, never held whole; nothing is taken in unless the
    // file's sum matches at the end.
    checksum::SummingReader reader;
    if (!reader.open(indexPath))
        return false;
    // The run keys, most of the file, stay in its pages: a look-up reads the
    // few it needs.
    const std::shared_ptr<const MappedFile> mapped = MappedFile::mapWhole(indexPath);
    zvn::BufferedReader buffered(&reader);
    QDataStream in(&buffered);
    zvn::setCacheStreamFormat(in);
    qint16 magic = 0;
    qint32 fileOrder = 0;
    in >> magic >> fileOrder;
    if (in.status() != QDataStream::Ok || magic != fileMagic || fileOrder != order)
        return false;

    // Read into locals: a damaged file leaves the loaded indexes as they were.
    QMap<qint32, QString> byId;
    qint32 n = 0;
    in >> n;
    // An entry takes at least 8 bytes: 4 for the id and 4 for the length of the string, even an
    // empty one.
    if (!zvn::countFits(in, n, 8))
        return false;
    for (int i = 0; i < n; ++i) {
        qint32 id = 0;
        QString word;
        in >> id >> word;
        // The file lists the largest key first, so each new key belongs in front, and the hint
        // spares the search for its place. A key out of order takes the ordinary insert.
        if (byId.isEmpty() || id < byId.firstKey())
            byId.insert(byId.constBegin(), id, word);
        else
            byId.insert(id, word);
    }
    NGram<QChar> chars;
    if (in.status() != QDataStream::Ok || !chars.load(in, mapped))
        return false;

    NGram2 model;
    qint32 levelCount = 0;
    in >> levelCount;
    // The single words are level 0 and must be there. Each further level takes at least 8 bytes,
    // for its two counts.
    if (in.status() != QDataStream::Ok || levelCount < 1 || !zvn::countFits(in, levelCount - 1, 8))
        return false;
    if (!readInts(in, model.unigrams.counts))
        return false;
    in >> n;
    if (!zvn::countFits(in, n, 8))
        return false;
    for (int i = 0; i < n; ++i) {
        QString token;
        qint32 id = 0;
        in >> token >> id;
        // The id is used as an index into the counts, so one outside them means a damaged file.
        if (id < 0 || id >= model.unigrams.counts.size())
            return false;
        QMap<QString, int>& dictionary = model.unigrams.dictionary;
        if (dictionary.isEmpty() || token < dictionary.firstKey())
            dictionary.insert(dictionary.constBegin(), token, id);
        else
            dictionary.insert(token, id);
    }
    in >> n;
    if (!zvn::countFits(in, n, 4))
        return false;
    model.unigrams.tokens.resize(n);
    for (int i = 0; i < n; ++i)
        in >> model.unigrams.tokens[i];
    {
        // The dictionary and the id -> token list hold the same words: one
        // copy of each, shared.
        const QMap<QString, int>& dictionary = model.unigrams.dictionary;
        QVector<QString>& tokens = model.unigrams.tokens;
        // Assigning an equal QString makes both share one buffer, and the copy read from the file
        // is freed. The comparison guards against a token list that is shorter than the dictionary
        // or disagrees with it.
        for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it)
            if (it.value() < tokens.size() && tokens.at(it.value()) == it.key())
                tokens[it.value()] = it.key();
        // So do the character index's words, mostly.
        for (auto it = byId.begin(); it != byId.end(); ++it) {
            const auto known = dictionary.constFind(it.value());
            if (known != dictionary.constEnd())
                it.value() = known.key();
        }
    }
    for (int i = 1; i < levelCount; ++i) {
        // Entry i holds runs of i + 1 tokens. At i = 2 the order is 3 and the lower level is entry
        // 1, the pairs; pairs are keyed by tokens alone and need no lower level.
        auto level = std::make_shared<NGramIndex2>(i + 1, i == 1 ? nullptr : model.levels.at(i - 1));
        // The counts must be read first, because their number is what readKeys gets as the run
        // count.
        if (!level->counts.read(in, mapped) || !readKeys(in, level->keys, level->counts.size(), mapped))
            return false;
        model.levels.append(level);
    }
    if (in.status() != QDataStream::Ok)
        return false;
    char rest[4096]; // any bytes after the indexes are summed too
    while (buffered.read(rest, sizeof rest) > 0) {
    }
    if (!reader.matches())
        return false;
    // The lock is taken only for the exchange, so suggestions go on from the old indexes during
    // the long read, and never see a mix of old and new.
    QMutexLocker hold(&indexes);
    wordsById = byId;
    charIndex = std::move(chars);
    wordModel = std::move(model);
    return true;
}

// Keeps the order of `ids`; an unknown id gives an empty string, so positions still correspond.
// getSuggestions() calls this while it holds `indexes`, so that mutex has to be recursive.
QStringList FTSHelper::wordsForIds(const QList<int>& ids) const
{
    QMutexLocker hold(&indexes);
    QStringList out;
    out.reserve(ids.size());
    for (int id : ids)
        out << wordsById.value(id);
    return out;
}

// The least number of insertions, deletions and replacements that turn `a` into `b`. at(i, j) is
// the cost for the first i characters of `a` and the first j of `b`, each cell derived from three
// earlier neighbours; "ab" to "b" costs 1.
int FTSHelper::editDistance(const QString& a, const QString& b)
{
    const int m = a.length(), n = b.length();
    std::vector<int> table(size_t(m + 1) * size_t(n + 1));
    // The table lies in one vector, row by row. With lengths 3 and 4 a row has 5 cells, and at(2,
    // 3) is cell 13 of 20.
    auto at = [&](int i, int j) -> int& { return table[size_t(i) * size_t(n + 1) + size_t(j)]; };
    for (int i = 0; i <= m; ++i)
        at(i, 0) = i;
    for (int j = 0; j <= n; ++j)
        at(0, j) = j;
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j)
            at(i, j) =
                std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
    return at(m, n);
}

// With `completeWord` the word at `index` is treated as a fragment and replaced by words that
// match it. Otherwise the whole line is continued by one more word, and `index` only has to be in
// range.
QStringList FTSHelper::getSuggestions(bool completeWord, QStringList words, qint32 index, bool anywhere)
{
    QMutexLocker hold(&indexes);
    if (words.isEmpty() || index < 0 || index >= words.size())
        return QStringList();
    const QString typed = words.at(index);

    if (completeWord) {
        QList<QChar> tokens;
        if (!anywhere)
            tokens.append(wordStart);
        for (const QChar c : typed)
            tokens.append(c);
        const QList<int> ids = charIndex.find(tokens);
        if (ids.isEmpty())
            return QStringList();
        const QStringList found = wordsForIds(ids);
        // Nearest to what was typed first; equal distances in string order.
        std::vector<std::pair<int, QString>> ranked;
        ranked.reserve(size_t(found.size()));
        for (const QString& w : found)
            ranked.emplace_back(editDistance(w, typed), w);
        std::sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) {
            return x.first != y.first ? x.first < y.first : QString::compare(x.second, y.second) < 0;
        });
        QStringList candidates;
        for (const auto& r : ranked)
            candidates << r.second;
        // A single word has no neighbours to be checked against, so the answer is the ranked words
        // themselves.
        if (words.size() == 1)
            return candidates;

        // Keep the lines whose words occur together somewhere in the texts.
        const int k = words.size();
        QStringList lines;
        // A line of k words is looked up in entry k - 1: three words need entry 2, of order 3. A
        // line longer than the longest stored run cannot be checked and gets no suggestions.
        if (wordModel.levels.size() < k)
            return lines;
        const NGramIndex2* level = wordModel.levels.at(k - 1).get();
        for (const QString& c : candidates) {
            QStringList line = words;
            line[index] = c;
            const QList<int> lineIds = wordModel.idsOf(line);
            // An id of -1 stands for a word the model does not know, and a run containing one
            // cannot be looked up.
            if (lineIds.contains(-1) || !level)
                continue;
            const int run = level->lookup(lineIds, 0);
            if (run >= 0 && level->countOf(run) > 0)
                lines << line.join(QLatin1Char(' '));
        }
        return lines;
    }

    const int k = words.size();
    // Here the run is one word longer than the line: two words need entry 2, whose runs have three
    // tokens, so k itself must be a valid index.
    if (k >= wordModel.levels.size())
        return QStringList();
    const QList<int> ids = wordModel.idsOf(words);
    if (ids.contains(-1))
        return QStringList();
    const NGramIndex2* level = wordModel.levels.at(k).get();
    QStringList next;
    for (int id : level->successors(ids, 0, maxNextWords))
        next << wordModel.unigrams.tokens.value(id);
    // Sorted after successors() has applied its limit, so the string order decides how the words
    // are listed, not which ones are chosen.
    next.sort();
    const QString line = words.join(QLatin1Char(' '));
    QStringList out;
    for (const QString& w : next)
        out << line + QLatin1Char(' ') + w;
    return out;
}
